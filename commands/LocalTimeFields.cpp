/*
 * Parses six date and time texts into a file time by reading each as an integer, building a date
 * and a time from them, and converting that moment as local time; a bad integer or a date or time
 * that does not exist throws before any conversion.
 */
#include "commands/LocalTimeFields.h"

#include "foundation/ValueText.h"
#include "platform/Exception.h"

#include <QDateTime>

FILETIME64 LocalTimeFieldsToFileTime(const std::array<QString, 6>& texts, int msec)
{
    std::array<int, 6> v{};
    for (size_t i = 0; i < texts.size(); ++i)
        if (!TryStrToInt(texts[i], v[i]))
            throw Exception(QStringLiteral("'%1' は有効な整数値ではありません").arg(texts[i]));
    // v runs year, month, day, hour, minute, second, so v[0] is the year and v[5] the second.
    const QDate date(v[0], v[1], v[2]);
    const QTime time(v[3], v[4], v[5], msec);
    if (!date.isValid() || !time.isValid())
        throw Exception(QStringLiteral("正しくない日時です: %1/%2/%3 %4:%5:%6")
                            .arg(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]));
    return platform::FileTimeFromDateTime(QDateTime(date, time, Qt::LocalTime));
}
