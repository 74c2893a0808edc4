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
//
// Two more ways of a file system, on request: a FUSE file system's
// identities (nodeHandles: every name_to_handle_at gives a handle of a new
// node, as FUSE does for each name of a file and for a name looked up again,
// fstatfs says FUSE, and a statx not forced through to the file system gives
// the attributes it gave for that name first, as FUSE's cache of each name's
// attributes does for a while), a close that fails (closeHook: every close
// of the binary goes there, CloseNow making the real one), a write that
// fails (writeHook, WriteNow alike), a slow medium (beforeRead: runs
// before every read, with the descriptor and the number of bytes asked, and
// may take its time), and a mount that does not answer (beforeLook: runs
// before every opendir and statx, with the path looked at, and may hold it).
#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>

namespace routes {

inline bool refuseUnnamedFiles = false;
inline bool refuseNoReplaceRename = false;
// Where set, every renameat2 the route lets through goes here in place of
// the system call (which RenameNow makes).
inline std::function<int(int, const char*, int, const char*, unsigned)> renameHook;
int RenameNow(int fromDir, const char* from, int toDir, const char* to, unsigned flags);
// Where set, runs at every renameat2 the route refuses, with its names.
inline std::function<void(int, const char*, int, const char*)> onRefused;

inline bool nodeHandles = false;
// Forgets the attributes kept for nodeHandles.
void ForgetAttributes();
inline std::function<int(int)> closeHook;
int CloseNow(int fd);
inline std::function<ssize_t(int, const void*, size_t)> writeHook;
ssize_t WriteNow(int fd, const void* buffer, size_t length);
inline std::function<void(int, size_t)> beforeRead;
// The path whole: a name relative to a folder's descriptor is joined to the
// folder's path.
inline std::function<void(const std::string&)> beforeLook;

struct Route {
    const char* what;
    bool unnamed;   // files made without a name
    bool noReplace; // the no-replace rename
    bool nodeHandles = false;
};
inline constexpr Route kRoutes[] = {
    {"files made without a name", true, true},
    {"hidden names, renamed without replacing", false, true},
    {"hidden names, linked and unlinked", false, false},
};
// A FUSE file system as bindfs is: the last route, with FUSE's handles.
inline constexpr Route kFuse = {"FUSE: a node per name, hidden names linked and unlinked", false, false, true};

// Takes a route for one scope.
struct OnRoute {
    explicit OnRoute(const Route& r)
    {
        refuseUnnamedFiles = !r.unnamed;
        refuseNoReplaceRename = !r.noReplace;
        nodeHandles = r.nodeHandles;
    }
    ~OnRoute()
    {
        refuseUnnamedFiles = refuseNoReplaceRename = nodeHandles = false;
        ForgetAttributes();
    }
    OnRoute(const OnRoute&) = delete;
    OnRoute& operator=(const OnRoute&) = delete;
};

} // namespace routes
