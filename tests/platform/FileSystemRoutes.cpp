// The interposers of FileSystemRoutes.h: one copy per test binary.
#include "FileSystemRoutes.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using OpenAtFn = int (*)(int, const char*, int, ...);
using RenameAt2Fn = int (*)(int, const char*, int, const char*, unsigned);

template <typename F>
F Next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

int routes::RenameNow(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    static const auto next = Next<RenameAt2Fn>("renameat2");
    return next(fromDir, from, toDir, to, flags);
}

extern "C" int openat(int dir, const char* path, int flags, ...)
{
    static const auto next = Next<OpenAtFn>("openat");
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
    return next(dir, path, flags, mode);
}

extern "C" int openat64(int dir, const char* path, int flags, ...) __attribute__((alias("openat")));

extern "C" int renameat2(int oldDir, const char* oldPath, int newDir, const char* newPath, unsigned flags) noexcept
{
    if (routes::refuseNoReplaceRename && (flags & RENAME_NOREPLACE)) {
        if (routes::onRefused) routes::onRefused(oldDir, oldPath, newDir, newPath);
        errno = EINVAL;
        return -1;
    }
    if (routes::renameHook)
        return routes::renameHook(oldDir, oldPath, newDir, newPath, flags);
    return routes::RenameNow(oldDir, oldPath, newDir, newPath, flags);
}
