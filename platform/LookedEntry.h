#pragma once
// An entry as a step looked at it, for the one check every act makes first:
// is the name (or the open file) still that entry, unchanged? Device and
// inode say which file; for anything but a folder, the size, the time of
// the last data change and the status change time say it still holds what
// was looked at. The modification time can be set back (a tool that keeps
// times does after a rewrite); the status change time cannot, so a file
// changed in place with its time put back is changed. It also moves with a
// rename, a chmod or a new link: a step that makes such a change itself
// between its look and its check looks again after its own act. A folder
// is compared by device and inode only, since its size and times move with
// every entry made or removed inside it.
// Plain POSIX, no Qt: the program and the archiver libraries share it. No
// function here throws.
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

struct LookedEntry {
    dev_t Device = 0;
    ino_t Inode = 0; // 0: nothing was looked at; never matches
    mode_t Type = 0; // the S_IFMT bits
    std::int64_t Size = 0;
    timespec Written{};
    timespec StatusChanged{};
};

LookedEntry LookedAt(const struct stat& st);
// The same from statx (a listing's look), which must hold the type, inode,
// size, last modification and status change times.
LookedEntry LookedAt(const struct statx& sx);

// Whether st is the entry looked at, unchanged (as above).
bool IsLookedEntry(const struct stat& st, const LookedEntry& looked);
// Whether st is the entry looked at (device, inode and kind), changed or
// not: for a step that reads what the entry holds by then, such as an open.
bool IsSameEntry(const struct stat& st, const LookedEntry& looked);
// The same for two looks (a folder held against the one listed, two holds
// of one folder): the one comparison of which entry a look saw.
bool IsSameEntry(const LookedEntry& now, const LookedEntry& looked);

// Whether name in the open folder (AT_FDCWD: a path) is still the entry
// looked at, unchanged, not following a final link. False with errno set by
// fstatat when the name cannot be looked at (ENOENT: gone), and with errno 0
// when it holds another entry or the entry changed.
bool StillLookedEntryAt(int folder, const char* name, const LookedEntry& looked);

// The same for the open file fd (what was read through it is what was
// looked at, unchanged).
bool StillLookedEntry(int fd, const LookedEntry& looked);

// Whether name in the open folder (AT_FDCWD: a path), not following a final
// link, is the entry open at fd, changed or not: a hidden name that still
// holds the file made.
bool NameHoldsEntry(int folder, const char* name, int fd);

} // namespace platform
