#pragma once
// A regular file open for reading, for the Qt-free libraries that read a
// file's bytes themselves. Plain POSIX, no Qt.
namespace platform {

// Opens nativePath for reading with O_NONBLOCK, so that a FIFO never waits
// for a writer, and keeps it only when it is a regular file. flags are added
// to the open (O_NOFOLLOW, say). Returns the descriptor, the caller's to
// close, or -1 with errno: EISDIR for a folder, EINVAL for a FIFO, socket or
// device (a read could block or never end), otherwise the error of open or
// fstat.
int OpenRegularFile(const char* nativePath, int flags = 0);
// The same for name relative to the open folder dirfd (AT_FDCWD: a path).
int OpenRegularFileAt(int dirfd, const char* name, int flags = 0);

class RegularFileReader {
public:
    // Opens as OpenRegularFile does. On failure IsOpen() is false and errno
    // tells why, as there.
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
