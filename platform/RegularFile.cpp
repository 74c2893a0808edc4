#include "platform/RegularFile.h"

#include "platform/LookedEntry.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Looks a name that keeps being replaced takes before the open gives up.
constexpr int kLooks = 3;

} // namespace

bool LookAtRegularFile(int dirfd, const char* name, int flags, struct stat& st)
{
    if (::fstatat(dirfd, name, &st, (flags & O_NOFOLLOW) ? AT_SYMLINK_NOFOLLOW : 0) != 0)
        return false;
    if (S_ISREG(st.st_mode))
        return true;
    errno = S_ISDIR(st.st_mode) ? EISDIR : S_ISLNK(st.st_mode) ? ELOOP : EINVAL;
    return false;
}

int OpenRegularFileAt(int dirfd, const char* name, int flags, struct stat* opened)
{
    for (int look = 0; look < kLooks; ++look) {
        struct stat st {};
        if (!LookAtRegularFile(dirfd, name, flags, st))
            return -1;
        const LookedEntry looked = LookedAt(st);
        const int fd = ::openat(dirfd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | flags);
        if (fd < 0)
            return -1;
        struct stat now {};
        if (::fstat(fd, &now) != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        if (IsSameEntry(now, looked)) {
            // A regular file: from here on its reads wait as any file's do.
            if (!(flags & O_NONBLOCK))
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            if (opened)
                *opened = now;
            return fd;
        }
        // Something else took the name between the look and the open.
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

int OpenRegularFile(const char* nativePath, int flags)
{
    return OpenRegularFileAt(AT_FDCWD, nativePath, flags);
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
