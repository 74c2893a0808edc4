#pragma once
// What the exports of every archiver library call: listing through opaque
// handles, the archive check and the command entry point. Names cross as
// UTF-16 here; the exports convert their 8-bit texts at the boundary.
#include "shims/archiver/ShimCommandLine.h"

#include <cstdint>
#include <memory>
#include <string>

namespace arcshim {

// Times of an entry: seconds since 1970 UTC, valid when set.
struct EntryTime {
    bool set = false;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
};

struct ListedEntry {
    std::u16string name; // "/" separated, without "./" in front or "/" behind
    bool sizeSet = false;
    std::uint64_t size = 0;
    EntryTime written, created, accessed;
    int attributes = 0;
};

// 1 when the file is an archive this library reads, else 0. The libraries
// that read compressed tars also take a compressed file whose stream fails a
// check before any archive shows in it: it is theirs to report as damaged
// (OpenArchive then fails, LastOpenError with the decoder's reason).
int CheckArchive(Dialect dialect, const std::u16string& path);
// A new handle, or 0 when the archive cannot be read; the reason is then
// kept for LastOpenError of the same thread.
std::uint32_t OpenArchive(Dialect dialect, const std::u16string& path);
const std::u16string& LastOpenError();
int CloseArchive(std::uint32_t handle);
// 0 with an entry current, kArcEnd after the last, else an error code. The
// wildcard is one or more masks in command-line form ("*" and "?" match any
// text and any character, "/" included); empty matches every entry.
int FindFirst(std::uint32_t handle, const std::u16string& wildcard);
int FindNext(std::uint32_t handle);
// The current entry, or null with code set. The pointer keeps the archive's
// listing alive; no copy is made (the pane reads several fields per entry).
std::shared_ptr<const ListedEntry> CurrentEntry(std::uint32_t handle, int& code);
enum class ArchiveSize { File, Original, Compressed };
// 1 with the value, 0 when there is none.
int GetArchiveSize(std::uint32_t handle, ArchiveSize which, std::uint64_t& value);
// The method text of the open archive (its format and filters).
int GetArchiveMethod(std::uint32_t handle, std::u16string& method);

// Runs one command line; report receives the output text (refused entries,
// the reason of a failure).
int RunCommand(Dialect dialect, std::u16string_view line, std::u16string& report);
bool IsRunning();

} // namespace arcshim
