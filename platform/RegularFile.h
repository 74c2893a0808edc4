#pragma once
// The one rule every reader follows before it reads a file's bytes: look
// first, open only a regular file, and keep the open only while it is the
// file looked at. Opening is an act of its own: it lets a writer waiting in
// a FIFO go (and the refusal's close then kills it with SIGPIPE), and runs a
// device's open routine. The program's readers (platform/OpenForReading.h,
// the copy, the upload) and the Qt-free libraries that read a file
// themselves (the packer among them) share it.
// Plain POSIX, no Qt.
#include <sys/stat.h>

namespace platform {

// Looks at name relative to the open folder dirfd (AT_FDCWD: a path)
// without opening it, following a final link unless flags holds O_NOFOLLOW.
// True for a regular file, with st its look; else false with errno: EISDIR
// for a folder, ELOOP for a link not followed, EINVAL for a FIFO, socket or
// device (a read could block or never end), otherwise the error of fstatat.
bool LookAtRegularFile(int dirfd, const char* name, int flags, struct stat& st);

// Opens name for reading once LookAtRegularFile calls it a regular file, and
// keeps the descriptor only while the file opened has the device and inode
// looked at. The open is made with O_NONBLOCK, so that whatever took the
// name in between never makes it wait, which the regular file then loses
// unless flags asks for it; flags are added to it (O_NOFOLLOW, say).
// Another regular file that took the name in between is looked at
// again, a few times. Returns the descriptor, the caller's to close, with
// opened (when given) its fstat; or -1 with errno: as LookAtRegularFile,
// the error of open or fstat, or EAGAIN when the name held another file at
// every look.
int OpenRegularFileAt(int dirfd, const char* name, int flags = 0, struct stat* opened = nullptr);
// The same for a path.
int OpenRegularFile(const char* nativePath, int flags = 0);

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
