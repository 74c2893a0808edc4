#pragma once
// The ways a file system may let the program make a file before it has its
// name: without a name (O_TMPFILE), or under a hidden name renamed without
// replacing (RENAME_NOREPLACE) or, lacking that, linked and unlinked. A test
// binary built with FileSystemRoutes.cpp refuses the first two on request:
// every openat and renameat2 of the binary, the platform's among them, goes
// there first (a definition of the program's own comes before the C
// library's). A test may also act at each renameat2 itself (renameHook).
#include <functional>

namespace routes {

inline bool refuseUnnamedFiles = false;
inline bool refuseNoReplaceRename = false;
// Where set, every renameat2 the route lets through goes here in place of
// the system call (which RenameNow makes).
inline std::function<int(int, const char*, int, const char*, unsigned)> renameHook;
int RenameNow(int fromDir, const char* from, int toDir, const char* to, unsigned flags);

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
