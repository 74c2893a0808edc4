#pragma once
// The exports of our seven archiver libraries (libunlha32.so, lib7-zip32.so,
// libunzip32.so, libzip32j.so, libtar32.so, libcab32.so, libunrar32.so), all
// built from this folder over libarchive. Each library exports the common set
// below under its own prefix (Unlha, SevenZip, UnZip, Zip, Tar, Cab, Unrar):
// PrefixGetVersion, PrefixCheckArchive, ... The program's bindings
// (archive/ArchiverDlls.h) declare the same signatures on their side.
//
// Texts: "W" exports take UTF-16 (char16_t); 8-bit exports take UTF-8 in
// which a byte that is not valid UTF-8 stands for itself (the native-name
// rule, platform/NativeNameUtf16.h), so any entry name survives the trip.
// Output buffers get their size (characters for UTF-16, bytes for 8-bit) and
// are never written past it.
//
// Handles are opaque 32-bit ids that the library maps to its open archives;
// 0 is never a handle. Every export may be called from any thread; Command
// runs one command at a time per library and GetRunning says whether one is
// running.
//
// Command lines: fields joined by blanks; a quoted field is always a name
// (inside it \" is a quote and \\ a backslash), never a switch. Paths inside
// archives use "/". Extraction refuses absolute names, ".." components and
// writing through symbolic links whatever the switches say; refused entries
// are listed in the output text and the command returns kArcErrRefused.
// An extraction without its overwrite switch never writes over an existing
// file: the output's first line is "existing files kept: <count>", each such
// file is listed as "kept: <name>", and the command returns kArcErrKept
// unless another error outranks it. Damaged data: the output begins with
// "damaged entries: <count>" and "damage: <reason>", then names each entry
// that did not come out ("damaged (<reason>): <name>", "not extracted
// (damaged archive): <name>"); a pack that would carry damaged entries over
// gives the same "damage:" line. A compressed stream whose closing check was
// given up (too much follows the archive's end) adds "unchecked: <why>",
// and one whose archive checked out but that goes on with a damaged member
// after the archive's end adds "trailing damage: <why>", also to a command
// that succeeded. A compressed stream that asks for more memory than its
// decoder may take (a zstd window past the limit) is no damage: "memory
// limit: <why>", and the command returns kArcErrNotSupported.
// A pack walks through the folders it holds open and reads nothing through
// a link: a source that another program changes under it (a folder that is
// not the one listed, a file that is not the entry its header was made
// from or was written into meanwhile) fails the pack, "folder changed while
// packed: <name>" or "file changed while packed: <name>", kArcErrNotFound.
// An archive's name (of CheckArchive, OpenArchive, a command's archive)
// must lead to a regular file: a FIFO, socket or device there is refused
// before anything opens it, never waited on. CheckArchive then answers 0,
// OpenArchive fails with GetLastOpenErrorW "<path>: not a regular file (a
// FIFO, socket or device)", an extraction returns kArcErrArchiveOpen with
// "cannot open the archive: " and that text, and a pack adding to it
// kArcErrArchiveOpen with "the existing archive cannot be read: " and that
// text, before it writes anything. A pack whose new archive cannot be
// written (its close included, where a 7z archive is assembled) fails at
// once and leaves nothing; a full destination says "the destination is
// full".
// Progress (our addition, platform/ArcProgress.h): a thread that registered
// a callback with PfxSetProgressCallback hears each entry begin, its data go
// and the archive file be read, on that thread, while its command or its
// OpenArchive runs, and is asked again every megabyte a pack writes (a 7z
// archive is written whole at its end). A non-zero answer stops the work
// within the block it is on: a command then returns kArcErrStopped with the
// output "stopped by the caller"; a pack leaves no new archive (nor the
// file written beside it) and the old one as it was; an extraction leaves
// the files it had named, whole, and nothing of the entry it was on (a
// compressed tar's entries, which wait for the stream's check, none at
// all), and of the folders it made those that are still empty and still
// the ones made go again; an OpenArchive fails, its GetLastOpenErrorW
// "stopped by the caller".
#include "platform/ArcFileTime.h"
#include "platform/ArcProgress.h"
#include "platform/ArcResult.h"

#include <cstdint>

// The function numbers of QueryFunctionList: 1 when the library exports it.
enum : int {
    kArcFnCommand = 0,
    kArcFnGetVersion,
    kArcFnGetRunning,
    kArcFnCheckArchive,
    kArcFnOpenArchive,
    kArcFnCloseArchive,
    kArcFnFindFirst,
    kArcFnFindNext,
    kArcFnGetArcFileSize,
    kArcFnGetArcOriginalSize,
    kArcFnGetArcCompressedSize,
    kArcFnGetFileName,
    kArcFnGetMethod,
    kArcFnGetOriginalSize,
    kArcFnGetCompressedSize,
    kArcFnGetTime,
    kArcFnGetAttribute,
    kArcFnCreateArchive, // 1 when the library can create its archives
    kArcFnCount
};

// Attribute bits of GetAttribute.
enum : int { kArcAttrReadOnly = 0x01, kArcAttrHidden = 0x02, kArcAttrDirectory = 0x10 };

// The common set, shown for the prefix "Pfx" (A/W pairs only in libunlha32;
// "Ex" sizes in libunlha32 and lib7-zip32, 32-bit sizes elsewhere, which
// return 0xFFFFFFFF when there is no value or it does not fit; FILETIME times
// in libunlha32, seconds since 1970 in libunzip32 and libtar32, DOS date and
// time (local) in lib7-zip32, libcab32, libunrar32; no GetMethod in libcab32
// and libunrar32; libzip32j has only Zip, ZipGetVersion, ZipGetRunning,
// ZipQueryFunctionList and ZipQueryEncryption):
//
//   int  Pfx[A|W](void* owner, const T* cmdLine, T* output, std::uint32_t size)
//   std::uint16_t PfxGetVersion()                    version * 100
//   std::uint16_t PfxGetSubVersion()                 libunlha32 and lib7-zip32 only
//   int  PfxGetRunning()                             1 while a command runs
//   void PfxSetProgressCallback(ArcProgressProc proc, void* user)  for this thread's work; null: none
//   int  PfxCheckArchive[A|W](const T* path, int mode)   1: ours
//   int  PfxQueryFunctionList(int function)
//   std::uint32_t PfxOpenArchive[A|W](void* owner, const T* path, std::uint32_t mode)  0: failed
//   int  PfxCloseArchive(std::uint32_t handle)
//   int  PfxFindFirst[A|W](std::uint32_t handle, const T* wildcard, void* info)  info must be null
//   int  PfxFindNext[A|W](std::uint32_t handle, void* info)
//   int  PfxGetFileName[A|W](std::uint32_t handle, T* buffer, int size)
//   int  PfxGetMethod[A|W](std::uint32_t handle, T* buffer, int size)
//   int  PfxGetArcFileSizeEx(std::uint32_t handle, std::uint64_t* size)      1: valid
//   std::uint32_t PfxGetArcFileSize(std::uint32_t handle)
//   (the same for GetArcOriginalSize, GetArcCompressedSize, GetOriginalSize,
//    GetCompressedSize)
//   int  PfxGetWriteTimeEx(std::uint32_t handle, ArcFileTime* time)          1: valid
//   std::int32_t PfxGetWriteTime(std::uint32_t handle)   seconds since 1970
//   std::uint16_t PfxGetDate(std::uint32_t handle), PfxGetTime(...)        DOS, 0: none
//   (creation and access times alike where the library keeps them)
//   int  PfxGetAttribute(std::uint32_t handle)
//   int  SevenZipSetUnicodeMode(int on)              always 1: texts are UTF-8 either way
