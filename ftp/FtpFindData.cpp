#include "ftp/FtpFindData.h"

#include "foundation/VersionInfo.h"
#include "ftp/FtpEx.h"
#include "platform/Exception.h"

#include <QDateTime>

namespace {

// "yyyymmddhhnnss": exactly fourteen digits forming a calendar time.
FILETIME64 ReadTimeText(const QString& text)
{
    if (text.size() != 14) return UnknownFileTime;
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return UnknownFileTime;
    const auto field = [&](int from, int n) { return text.mid(from, n).toInt(); };
    const QDate date(field(0, 4), field(4, 2), field(6, 2));
    const QTime time(field(8, 2), field(10, 2), field(12, 2));
    if (!date.isValid() || !time.isValid()) return UnknownFileTime;
    return platform::FileTimeFromDateTime(QDateTime(date, time, Qt::UTC));
}

} // namespace

void MakeFtpFindData(platform::FindData& out, const QString& name, const QString& timeText, std::int64_t size,
                     std::int64_t minutes)
{
    out.Name = name.left(259);
    out.Size = size < 0 ? UnknownFileSize : static_cast<std::uint64_t>(size);
    FILETIME64 t = ReadTimeText(timeText);
    if (t != UnknownFileTime) t = FileTimeMinusMinutes(t, minutes);
    out.CreationTime = out.LastAccessTime = out.LastWriteTime = t;
}

FILETIME64 ListItemFileTime(const FtpListItem& item, std::int64_t timeZoneMinutes)
{
    if (!item.ModifiedDate.isValid()) return UnknownFileTime;
    const FILETIME64 t = platform::FileTimeFromDateTime(item.ModifiedDate);
    return item.ModifiedIsUtc ? t : FileTimeMinusMinutes(t, timeZoneMinutes);
}

QString MdtmTimeText(TFtpEx& connection, const QString& path)
{
    try {
        if (connection.MdtmEx(path) != 213) {
            // A reply that ended the session (a 421) says nothing about the
            // time either: the session is lost, in the server's words.
            connection.ThrowIfEnded();
            return {};
        }
    } catch (const std::exception& e) {
        // Only the server's own "no" means no time; a stop, a lost session
        // or a name that cannot be sent is no answer about the time.
        if (ClassifyFtpFailure(e, connection) != FtpFailure::Refused) throw;
        return {};
    }
    // "20240229235959" or with a fraction, "20240229235959.123".
    const QString text = connection.LastCmdResult.Text.value(0).trimmed().left(14);
    return text.size() == 14 ? text : QString();
}

std::int64_t MdtmZoneShift(const TFtpEx& connection)
{
    return connection.MdtmLocal ? connection.TimeZoneMinutes : 0;
}
