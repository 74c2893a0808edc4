#pragma once
// A regular file open for reading, for the Qt-free libraries that read a
// file's bytes themselves. Plain POSIX, no Qt.
namespace platform {

class RegularFileReader {
public:
    // Opens with O_NONBLOCK, so that a FIFO never waits for a writer. On
    // failure IsOpen() is false and errno tells why: EISDIR for a folder,
    // EINVAL for a FIFO, socket or device (a read could block or never end),
    // otherwise the error of open or fstat.
    explicit RegularFileReader(const char* nativePath);
    // Closes the descriptor and keeps errno, so that the caller still reads
    // the error of the step that failed.
    ~RegularFileReader();
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
};

} // namespace platform
