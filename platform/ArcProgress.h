#pragma once
// What an archiver library reports while it works for a caller: an addition
// of this platform to the libraries' exports, as their GetLastOpenErrorW is.
// The caller registers a callback for the calls of its own thread
// (<prefix>SetProgressCallback); the library calls it on that thread while a
// command or the opening of an archive runs, and a non-zero answer stops the
// work (the command then returns kArcErrStopped, platform/ArcResult.h). One
// type for the library and its caller, so that the call through the
// looked-up pointer has the export's own type.
#include <cstdint>

// What changed since the last report.
enum : std::uint32_t {
    kArcProgressEntry = 1,   // an entry begins
    kArcProgressData = 2,    // more of the current entry's data is done
    kArcProgressArchive = 3, // more of the archive file is read
};

struct ArcProgress {
    std::uint32_t size;  // sizeof(ArcProgress) as the library knows it
    std::uint32_t state; // kArcProgressEntry, kArcProgressData, kArcProgressArchive
    // The current entry's name in the archive, UTF-16 with its NUL; empty
    // before the first entry. Valid during the call only.
    const char16_t* entry;
    std::uint64_t entrySize;   // its data's size; 0 when not known
    std::uint64_t entryDone;   // its data done
    std::uint64_t entries;     // entries begun so far, the current one included
    std::uint64_t bytes;       // data done so far, every entry
    std::uint64_t archiveDone; // bytes of the archive file read
    std::uint64_t archiveSize; // its size; 0 when nothing is read by a known length
};

// Called on the thread that registered it; non-zero stops the work.
using ArcProgressProc = int (*)(const ArcProgress* progress, void* user);
