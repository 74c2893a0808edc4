#pragma once
// The ways a file system may let the program make a file before it has its
// name: without a name (O_TMPFILE), or under a hidden name renamed without
// replacing (RENAME_NOREPLACE) or, lacking that, linked and unlinked. A test
// binary that includes this (once) refuses the first two on request: every
// openat and renameat2 of the binary, the platform's among them, comes here
// first (a definition of the program's own comes before the C library's).
#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace routes {

inline bool refuseUnnamedFiles = false;
inline bool refuseNoReplaceRename = false;

struct Route {
    const char* what;
    bool unnamed;   // files made without a name
    bool noReplace; // the no-replace rename
};
inline constexpr Route kRoutes[] = {
    {"files made without a name", true, true},
    {"hidden names, renamed without replacing", false, true},
    {"hidden names, linked and unlinked", false, false},
};

// Takes a route for one scope.
struct OnRoute {
    explicit OnRoute(const Route& r)
    {
        refuseUnnamedFiles = !r.unnamed;
        refuseNoReplaceRename = !r.noReplace;
    }
    ~OnRoute() { refuseUnnamedFiles = refuseNoReplaceRename = false; }
    OnRoute(const OnRoute&) = delete;
    OnRoute& operator=(const OnRoute&) = delete;
};

} // namespace routes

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
    return static_cast<int>(::syscall(SYS_renameat2, oldDir, oldPath, newDir, newPath, flags));
}
