#pragma once
// Another program's swap of a folder, made exact: two names are exchanged
// (RENAME_EXCHANGE) at one chosen call of this process, so that a race a
// loop of swaps hits now and then is hit every time. The library
// vesk2_exact_swap hooks the process's own opens (open, openat, their
// 64-bit and checked forms, opendir) by standing before the C library:
// link a test binary with it, or preload it into a program (LD_PRELOAD),
// where it is armed from the environment at start:
//   VESK2_SWAP_FOLDER          the folder exchanged
//   VESK2_SWAP_WITH            the name it is exchanged with (a link, say)
//   VESK2_SWAP_AROUND_OPEN_OF  when set: ArmAroundOpen with this path;
//                              else ArmAfterOpen
// Both names must lie on one file system. Plain POSIX, no Qt: the archiver
// libraries' tests use it too.

namespace exactswap {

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
// Whether the armed swap has happened (ArmAroundOpen: and been put back),
// both exchanges having succeeded.
bool Fired();
// Forgets an armed swap that has not happened.
void Disarm();

} // namespace exactswap
