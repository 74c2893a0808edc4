/*
 * Parses two settings texts: a time-zone entry into a minute offset east of UTC, and the user part
 * of an FTP address out of its percent escapes.
 */
#include "ftp/FtpSiteRules.h"

#include "platform/Exception.h"

#include <QDateTime>
#include <QTimeZone>

std::int64_t TimeZoneTextToMinutes(const QString& text)
{
    // Empty means the client's own zone: its standard offset now, in seconds, divided down to
    // minutes, so summer time is not added.
    if (text.isEmpty()) {
        const QDateTime now = QDateTime::currentDateTime();
        return QTimeZone::systemTimeZone().standardTimeOffset(now) / 60;
    }
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] != u' ') ++i; // the first word
    // A text of one word with no offset after it gives 0.
    if (i >= n) return 0;
    while (i < n && text[i] == u' ') ++i;
    int sign = 1;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        sign = text[i] == u'-' ? -1 : 1;
        ++i;
    }
    std::int64_t hours = 0;
    bool any = false;
    // Only ASCII digits count; any other character, other Unicode digits included, ends the
    // number.
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        hours = hours * 10 + (text[i].unicode() - u'0');
        // A number past a million ends the parse with 0 before the value can overflow.
        if (hours > 1000000) return 0;
        any = true;
        ++i;
    }
    // A sign with no hour digits after it, as in "X +:30", gives 0.
    if (!any) return 0;
    std::int64_t minutes = 0;
    if (i < n && text[i] == u':') {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
            minutes = minutes * 10 + (text[i].unicode() - u'0');
            if (minutes > 1000000) return 0;
            ++i;
        }
    }
    // The sign covers hours and minutes together: "JST +9" gives 540, "X -3:30" gives -210.
    return sign * (hours * 60 + minutes);
}

QString UrlDecode(const QString& text)
{
    QByteArray bytes;
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        // The work is on the UTF-8 bytes, so characters that are not escaped pass through
        // unchanged and escaped bytes can join into one character.
        if (c == '+') {
            bytes += ' ';
        } else if (c != '%') {
            bytes += c;
        } else if (i + 1 < utf8.size() && utf8[i + 1] == '%') {
            bytes += '%';
            ++i;
        } else {
            bool ok = false;
            // Fewer than two bytes after "%" leaves ok false, and the isxdigit checks demand
            // exactly two hexadecimal digits: "a%41+b" gives "aA b", while "%4G" throws.
            const int value = i + 2 < utf8.size() ? utf8.mid(i + 1, 2).toInt(&ok, 16) : 0;
            if (!ok || !std::isxdigit(static_cast<unsigned char>(utf8[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(utf8[i + 2])))
                throw Exception(QStringLiteral("URLのエスケープが不正です: ") + text);
            bytes += static_cast<char>(value);
            i += 2;
        }
    }
    // Decoding happens once at the end, so a character escaped as several %XX bytes comes out as
    // one character.
    return QString::fromUtf8(bytes);
}
