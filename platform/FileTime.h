#pragma once
// Times as the Parts count them: FILETIME is an unsigned 64-bit count of
// 100 ns since 1601-01-01 UTC; TDateTime is days (and fractions) since
// 1899-12-30 in local time.
#include <QDateTime>
#include <cstdint>
#include <ctime>

using FILETIME64 = std::uint64_t;
using TDateTime = double;

namespace platform {

// 1970-01-01 as FILETIME.
inline constexpr std::uint64_t kUnixEpochFileTime = 116444736000000000ULL;

FILETIME64 FileTimeFromTimespec(const timespec& ts);
timespec TimespecFromFileTime(FILETIME64 ft);
QDateTime DateTimeFromFileTime(FILETIME64 ft); // UTC
FILETIME64 FileTimeFromDateTime(const QDateTime& dt);
// Local-time TDateTime, as the dialogs and settings show it.
TDateTime TDateTimeFromQDateTime(const QDateTime& dt);
TDateTime Now();

} // namespace platform
