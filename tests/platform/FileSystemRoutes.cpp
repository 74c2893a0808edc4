// The interposers of FileSystemRoutes.h: one copy per test binary.
#include "FileSystemRoutes.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

int routes::RenameNow(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    return static_cast<int>(::syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
}

extern "C" int openat(int dir, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | __O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    if (routes::refuseUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_openat, dir, path, flags, mode));
}

extern "C" int renameat2(int oldDir, const char* oldPath, int newDir, const char* newPath, unsigned flags) noexcept
{
    if (routes::refuseNoReplaceRename && (flags & RENAME_NOREPLACE)) {
        errno = EINVAL;
        return -1;
    }
    if (routes::renameHook)
        return routes::renameHook(oldDir, oldPath, newDir, newPath, flags);
    return routes::RenameNow(oldDir, oldPath, newDir, newPath, flags);
}
