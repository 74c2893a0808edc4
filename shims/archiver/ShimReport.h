#pragma once
// Words the extraction and the pack share in their reports. Every text from
// outside in a report line (a name, a path, a library's or the system's
// words) goes through Escaped (platform/ArcReport.h) where the line is put
// together, so that the program reads each line back whole.
#include "platform/ArcReport.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace arcshim {

using arcreport::Escaped;

// The reason of a write that failed with error (an errno): a destination
// with no room left (the file system full, or the user's quota used up) is
// said as such, "the destination is full"; anything else is what failed
// with the system's words, "<what> (<why>)", escaped.
std::u16string WriteFailure(std::u16string_view what, int error);
// The system's words for error (an errno), as the C library gives them.
std::u16string SystemError(int error);
// A count as a report gives it, in decimal digits.
std::u16string Count(size_t n);
// "a FIFO", "a socket" or "a device" for a special file's type (the type
// bits of a mode, as libarchive's entry types are too), which has no
// content to pack or to extract (a FIFO would only wait for a writer);
// empty for anything else.
std::u16string_view SpecialKind(mode_t type);
// Whether error says the destination has no room left.
bool DestinationFull(int error);
inline constexpr std::u16string_view kDestinationFull = u"the destination is full";
// A full medium under a writer's own temporary stream, followed by ": " and
// the temporary folder: it is not the destination that has no room.
inline constexpr std::u16string_view kTemporaryFolderFull = u"the temporary folder is full";

} // namespace arcshim
