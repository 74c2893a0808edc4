#pragma once
// The ways a file system may let the program make a file before it has its
// name: without a name (O_TMPFILE), or under a hidden name renamed without
// replacing (RENAME_NOREPLACE) or, lacking that, linked and unlinked. A test
// binary built with FileSystemRoutes.cpp refuses the first two on request:
// every openat and renameat2 of the binary, the platform's and the libraries'
// it loads among them, goes there first (a definition of the program's own
// comes before the C library's), and on to the next definition (the exact-swap
// hooks, ExactSwap.h, where the binary has them too). A test may also act at
// each renameat2 itself (renameHook), or at each one the route refuses
// (onRefused: another program acting between a look and the fallback).
#include <functional>

namespace routes {

inline bool refuseUnnamedFiles = false;
inline bool refuseNoReplaceRename = false;
// Where set, every renameat2 the route lets through goes here in place of
// the system call (which RenameNow makes).
inline std::function<int(int, const char*, int, const char*, unsigned)> renameHook;
int RenameNow(int fromDir, const char* from, int toDir, const char* to, unsigned flags);
// Where set, runs at every renameat2 the route refuses, with its names.
inline std::function<void(int, const char*, int, const char*)> onRefused;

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
