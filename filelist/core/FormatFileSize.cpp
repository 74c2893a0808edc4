/*
 * Formats a byte count as its digits below 1024, else in the largest fitting unit with three cut
 * decimals.
 */
#include "filelist/core/FormatFileSize.h"

namespace kelnor {

QString FormatFileSize(std::uint64_t v)
{
    if (v < 1024) return QString::number(v);
    static const char units[] = "KMGTPE";
    int unit = 0;
    while (unit < 5 && (v >> (10 * (unit + 2))) != 0) ++unit;
    const int n = 10 * (unit + 1);
    const std::uint64_t whole = v >> n;
    const std::uint64_t rest = v & ((std::uint64_t(1) << n) - 1);
    // rest * 1000 needs up to 70 bits for the E unit.
    const unsigned __int128 frac = (static_cast<unsigned __int128>(rest) * 1000) >> n;
    return QStringLiteral("%1.%2%3")
        .arg(whole)
        .arg(static_cast<std::uint64_t>(frac), 3, 10, QLatin1Char('0'))
        .arg(QLatin1Char(units[unit]));
}

} // namespace kelnor
