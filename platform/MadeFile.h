#pragma once
// Files this program made, told apart from whatever takes their name later.
// A clean-up removes a file only while it is provably still the one the
// program finished writing: inode numbers are reused at once (ext4 gives a
// freed one to the next file made in the folder), and a file can be written
// into in place. So an identity holds more than device and inode: the file
// system's handle (inode and generation) where it gives one that names the
// file, the birth time where statx has one, and the change time and size the
// program left. Every name of a file gives the same identity, so one read
// through a name (or a descriptor) may be compared at another: FUSE's handle,
// which differs per name and changes when the kernel looks a name up again,
// is not kept, and the fields are asked of the file system itself, not of
// the attributes the kernel cached for one name.
// Plain POSIX and Linux, no Qt: the program and the archiver libraries share
// it. No function here throws.
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

namespace platform {

// A file as the program left it: read once the program has made its last
// change (data, mode, times, links), before it closes the file. Zero (no
// inode) when it could not be read: such a file is never taken for one made.
struct FileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    std::int64_t Size = 0;
    timespec Changed{};
    bool HasBirth = false;
    timespec Born{};
    // Room for the handles of the common local file systems; a longer one is
    // not kept.
    static constexpr unsigned kHandleRoom = 40;
    int HandleType = 0;
    unsigned HandleSize = 0; // 0: the file system gave none
    unsigned char Handle[kHandleRoom]{};
};

// Every field equal: the same file, unchanged.
bool operator==(const FileIdentity& a, const FileIdentity& b);

// Whether now is provably the file made, unchanged: every field equal, and a
// change time finer than whole seconds. Where the file system keeps whole
// seconds only (ext4 with small inodes, an overlay over one), a rewrite in
// place within the same second leaves every field as it was: such a file
// cannot be told from the one made, and is not taken for it.
bool ProvablyUnchanged(const FileIdentity& made, const FileIdentity& now);

// The identity of the open file fd as it is now. False, with errno, when the
// system cannot tell (identity is then zero).
bool ReadIdentity(int fd, FileIdentity& identity);
// The same for name in the open folder (AT_FDCWD: a path), not following a
// final link.
bool ReadIdentityAt(int folder, const char* name, FileIdentity& identity);

// Whether name in the open folder is still the file made, unchanged since,
// as far as its identity tells (every field equal): for a step that loses
// nothing if it is wrong, such as renaming it into place.
bool IsStillMade(int folder, const char* name, const FileIdentity& made);

enum class MadeFileRemoval {
    Removed,
    Gone,    // nothing under the name
    Changed, // another file, the one made changed since, or cannot tell: left alone
    Failed,  // the removal failed (errno)
};
// Removes name (one part; a path with AT_FDCWD) from the open folder when it
// is provably still the file made (ProvablyUnchanged). Another program can still put a file of its own
// under the name between the look and the removal: the system removes by
// name only. When the file has other links, their change time moves with
// the removal: remaining (when given) receives the file's identity after it,
// for the checks of those other names.
MadeFileRemoval RemoveMadeFile(int folder, const char* name, const FileIdentity& made,
                               FileIdentity* remaining = nullptr);

// The one rename that never replaces, for every caller: gives the entry
// from (in the open folder fromFolder; AT_FDCWD: paths) the name to in
// toFolder, never over an entry that stands there, on any file system:
// renameat2 without replacing; where the file system refuses the flag, a
// link and the removal of from (a link fails on a name that is taken);
// where there is no link to make (a folder, a file system without hard
// links), the name is claimed first (an empty folder or file made there
// exclusively) and the entry renamed onto it only while the name still holds
// the claim. 0, or the errno (EEXIST: the name is taken; EXDEV: another file
// system). Where the new name was made but from could not go (its errno is
// returned), the new name is taken back while it still holds the entry as
// made, and takenBack (when given) receives how that went.
int NameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to,
                         std::optional<MadeFileRemoval>* takenBack = nullptr);

// Closes a duplicate of fd: 0, or the errno that close reports. A file
// system that writes only at a close (NFS, FUSE) reports a write that
// failed at every close of a descriptor, not only the last, so a file is
// checked this way before it is given its name while fd still holds it (a
// file without a name has nothing else).
int CloseChecked(int fd);

// The path in /proc that leads to what fd holds, whatever its names are by
// then: a file made without a name, a link held itself.
std::string ProcPathOf(int fd);
// Whether a file made without a name (O_TMPFILE) can be given one: through
// its entry in /proc, which must be mounted. Where not, files get hidden
// names from the start.
bool CanNameUnnamedFiles();

// The one way a fresh name is made: prefix (a path, or a name in the open
// folder make works in) and six random letters or digits, tried until make
// makes its entry at the name it is given, exclusively (false with errno
// EEXIST when the name is taken), a hundred names at most. The name made;
// empty, with errno, when make failed otherwise or every name was taken
// (EEXIST).
std::string MakeUnderFreshName(const std::string& prefix, const std::function<bool(const std::string&)>& make);

enum class NewFileName {
    UnnamedWherePossible, // no name where the file system makes such a file (O_TMPFILE), else a hidden one
    Hidden,               // a hidden name from the start
};
// The one way a file on its way to its place is made: a new file (mode
// 0600, open for reading and writing, never through a link) in the open
// folder folder (AT_FDCWD, for Hidden only: prefix is a path), as how
// says; a hidden name is
// prefix and six random letters or digits (MakeUnderFreshName). The
// descriptor, or -1 with errno; name receives the name made, empty for a
// file without one (which a file system that makes none never gives: it
// gets a hidden name, and only an error of another kind fails).
int MakeNewFile(int folder, const std::string& prefix, NewFileName how, std::string& name);

} // namespace platform
