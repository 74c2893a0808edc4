#pragma once
// What an archiver library's functions answer besides 0 (success): one list
// for our libraries and the program that calls them, so that both name a
// result the same way. The find functions return kArcEnd after the last
// entry. What each export answers when is said in
// shims/archiver/ArchiverExports.h.
enum : int {
    kArcEnd = -1,
    kArcErrCommand = 0x8001,      // not a command line of this library
    kArcErrNotSupported = 0x8002, // format, operation or switch not available here
    kArcErrArchiveOpen = 0x8003,  // the archive cannot be opened
    kArcErrNotArchive = 0x8004,   // not an archive of this library's kinds
    kArcErrBroken = 0x8005,       // damaged archive or read error
    kArcErrWrite = 0x8006,        // a target or the new archive cannot be written
    kArcErrRefused = 0x8007,      // entries refused as unsafe names
    kArcErrNotFound = 0x8008,     // a named entry or source file does not exist
    kArcErrPassword = 0x8009,     // password missing or wrong
    kArcErrHandle = 0x800A,       // not an open archive handle
    kArcErrNoEntry = 0x800B,      // no current entry
    kArcErrBuffer = 0x800C,       // the caller's buffer is too small
    kArcErrBusy = 0x800D,         // a command is already running
    kArcErrKept = 0x800E,         // existing files kept, not written
    kArcErrStopped = 0x800F,      // the caller's progress callback asked to stop (platform/ArcProgress.h)
};
