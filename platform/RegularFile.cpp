#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int OpenRegularFile(const char* nativePath, int flags)
{
    return OpenRegularFileAt(AT_FDCWD, nativePath, flags);
}

int OpenRegularFileAt(int dirfd, const char* name, int flags)
{
    const int fd = ::openat(dirfd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | flags);
    if (fd < 0)
        return -1;
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

RegularFileReader::RegularFileReader(const char* nativePath) : fd_(OpenRegularFile(nativePath)) {}

RegularFileReader::~RegularFileReader()
{
    if (fd_ < 0)
        return;
    const int saved = errno;
    ::close(fd_);
    errno = saved;
}

} // namespace platform
