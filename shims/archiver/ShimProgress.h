#pragma once
// The progress of the work this thread runs for its caller (a command, the
// opening of an archive), reported to the callback the caller registered
// for its thread (<prefix>SetProgressCallback), whose answer may stop the
// work. Without a callback nothing is reported and nothing stops. A stop,
// once asked for, holds until the work ends: every later report answers
// false without asking again.
#include "platform/ArcProgress.h"

#include <cstdint>
#include <string>

namespace arcshim::progress {

// The callback of this thread's work; null removes it.
void SetCallback(ArcProgressProc proc, void* user);

// One piece of work: its counts start at zero, and a stop asked for during it
// ends with it.
class Scope {
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// An entry begins: its name in the archive and its data's size (0 when not
// known). False: the caller asked to stop.
bool Entry(const std::u16string& name, std::uint64_t size);
// bytes more of the current entry's data are done. False: stop.
bool Data(std::uint64_t bytes);
// The archive file is read up to done of size bytes. False: stop.
bool Archive(std::uint64_t done, std::uint64_t size);
// Whether the caller asked to stop this thread's work.
bool Stopped();

// Why work stopped by its caller ended: the report of a command, the open
// error of a listing, the reader's error.
inline constexpr char16_t kStoppedText[] = u"stopped by the caller";
inline constexpr char kStoppedReason[] = "stopped by the caller";

} // namespace arcshim::progress
