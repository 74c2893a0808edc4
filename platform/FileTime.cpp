/*
 * Converts among FILETIME ticks, POSIX timespec, UTC QDateTime and local-time TDateTime days, all
 * pivoting on the Unix epoch as FILETIME.
 */
#include "platform/FileTime.h"

#include <QTimeZone>

namespace platform {

namespace {
constexpr double kMsPerDay = 86400000.0;
const QDateTime& TDateTimeEpoch()
{
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return epoch;
}
} // namespace

FILETIME64 FileTimeFromTimespec(const timespec& ts)
{
    const std::int64_t ticks = static_cast<std::int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
    // A time before 1601 has no FILETIME and becomes 0.
    if (ticks < -static_cast<std::int64_t>(kUnixEpochFileTime)) return 0;
    return kUnixEpochFileTime + static_cast<std::uint64_t>(ticks);
}

timespec TimespecFromFileTime(FILETIME64 ft)
{
    const std::int64_t ticks = static_cast<std::int64_t>(ft) - static_cast<std::int64_t>(kUnixEpochFileTime);
    std::int64_t sec = ticks / 10000000;
    std::int64_t rem = ticks % 10000000;
    // Floors toward earlier time so tv_nsec stays in 0..999999999: ticks -5 gives sec -1, tv_nsec
    // 999999500.
    if (rem < 0) { rem += 10000000; --sec; }
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(sec);
    ts.tv_nsec = static_cast<long>(rem * 100);
    return ts;
}

QDateTime DateTimeFromFileTime(FILETIME64 ft)
{
    // Sub-millisecond ticks are dropped by truncating division.
    const std::int64_t ms = (static_cast<std::int64_t>(ft) - static_cast<std::int64_t>(kUnixEpochFileTime)) / 10000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

FILETIME64 FileTimeFromDateTime(const QDateTime& dt)
{
    const std::int64_t ms = dt.toMSecsSinceEpoch();
    return static_cast<FILETIME64>(static_cast<std::int64_t>(kUnixEpochFileTime) + ms * 10000);
}

TDateTime TDateTimeFromQDateTime(const QDateTime& dt)
{
    // Take the local wall-clock fields and count them as if they were UTC.
    const QDateTime local = dt.toLocalTime();
    // Relabelling the wall-clock fields as UTC keeps msecsTo free of offset or daylight shifts:
    // local noon on 1899-12-31 yields 1.5.
    const QDateTime wall(local.date(), local.time(), Qt::UTC);
    return static_cast<double>(TDateTimeEpoch().msecsTo(wall)) / kMsPerDay;
}

TDateTime Now()
{
    return TDateTimeFromQDateTime(QDateTime::currentDateTime());
}

} // namespace platform
