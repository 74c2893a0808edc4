#pragma once
// Another program's act, made exact: a swap of a folder, a save, a write,
// done at one chosen call of this process, so that a race a loop hits now
// and then is hit every time. The library vesk2_exact_swap hooks the
// process's own calls (open, openat, their 64-bit and checked forms,
// opendir, mkdir, mkdirat, mkdtemp, rename, renameat, renameat2, linkat,
// symlinkat, read, pread, copy_file_range, the stat family) by standing
// before the C library, for the program and every library it loads: link a
// test binary with it, or preload it into a program (LD_PRELOAD), where a
// swap is armed from the environment at start:
//   VESK2_SWAP_FOLDER          the folder exchanged
//   VESK2_SWAP_WITH            the name it is exchanged with (a link, say)
//   VESK2_SWAP_AROUND_OPEN_OF  when set: ArmAroundOpen with this path;
//   VESK2_SWAP_WHEN            else "made": ArmAfterMaking, "below":
//                              ArmBeforeFirstBelow, else ArmAfterOpen
// A call that names its entry from an open folder (openat, mkdirat,
// renameat, linkat) names the path that folder has now (/proc/self/fd).
// One moment is armed at a time (arming replaces what has not happened),
// and fires once, on the thread that makes the call. Plain POSIX, no Qt:
// the archiver libraries' tests use it too.
#include <functional>
#include <string>

namespace exactswap {

// The swaps: two names are exchanged (RENAME_EXCHANGE); both must lie on one
// file system.
//
// Exchanges folder and other right after the first open of folder as a
// folder (O_DIRECTORY, or opendir) that yields it, by any path or
// descriptor; the folder is known by its device and inode at arming. A walk
// that opens a folder to list it then holds it and has listed nothing: its
// first step below the folder comes after the swap, and every later step by
// the folder's path reaches the other name's target. False when folder
// cannot be looked at.
bool ArmAfterOpen(const char* folder, const char* other);
// Exchanges folder and other just before the first open whose path is
// exactly path (from the working folder, or absolute: a read by path), and
// back just after it: that open reaches through the other name's target,
// every other one through the folder itself. path may lie below folder.
bool ArmAroundOpen(const char* path, const char* folder, const char* other);
// Exchanges folder and other right after the call that makes folder (mkdir,
// mkdirat or mkdtemp), by any path or from any open folder: the next step on
// the folder made finds the other name's entry in its place.
bool ArmAfterMaking(const char* folder, const char* other);
// The same for the first folder made directly inside parent, whatever its
// name (a fresh random one): it is exchanged with other right after the
// make.
bool ArmAfterMakingIn(const char* parent, const char* other);
// Exchanges folder and other right before the first call that makes, opens
// or renames an entry inside folder or below it (open and openat, mkdir and
// mkdirat, the renames and linkat onto it, symlinkat): a folder already
// there, swapped at the worst moment for the steps below it.
bool ArmBeforeFirstBelow(const char* folder, const char* other);

// Acts of the test's own, run right before the call:
//
// the next open (any of the forms above) of a path whose last part is name;
void BeforeOpening(const std::string& name, std::function<void()> act);
// the next exclusive create (O_CREAT | O_EXCL) of exactly path (absolute,
// or from the working folder), or with CreateOrRename that or a rename or
// link onto it, whichever comes first: another program acting at a name the
// caller found free;
enum class MadeBy { Create, CreateOrRename };
void BeforeMaking(const std::string& path, MadeBy by, std::function<void()> act);
// the next read from the file that is at path now (its device and inode):
// read, pread or copy_file_range from it. False when path cannot be looked
// at.
bool BeforeReading(const std::string& path, std::function<void()> act);
// right after the next look that reports the entry that is at path now (its
// device and inode), by any path or descriptor: stat, lstat, fstat, fstatat
// and their 64-bit names. A step that looks and then acts by the name meets
// whatever act put there. False when path cannot be looked at.
bool AfterLooking(const std::string& path, std::function<void()> act);

// Whether the armed moment has come and gone: the act has run, or both
// exchanges of a swap have succeeded.
bool Fired();
// Forgets a moment that has not come.
void Disarm();

} // namespace exactswap
