/*
 * Converts between text and int, double and TDateTime, a double counting days from 1899-12-30 with
 * the time of day as its fraction. Integers are parsed by hand (sign, "$" or "0x" hex, 32-bit
 * range); floats go through the C locale with "nan" and "inf" spelled out. Dates are written
 * "yyyy/MM/dd" and times "hh:mm:ss". The private EncodeDateTime and DecodeDateTime join and split
 * the day count and whole seconds, while ParseDate and ParseTime check the text forms, and each
 * public date function goes through them.
 */
#include "foundation/ValueText.h"

#include <QDate>
#include <QRegularExpression>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Gives -1 for anything but 0-9, a-f and A-F; decimal parsing rejects digits above 9 on its own.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// The Julian day of TDateTime day 0; adding or subtracting it converts between day counts and
// QDate.
const qint64 kEpochJulianDay = QDate(1899, 12, 30).toJulianDay();

TDateTime EncodeDateTime(qint64 days, int seconds)
{
    // Example: day -1 at 06:00 (21600 s) gives -1 - 0.25 = -1.25.
    const double frac = seconds / 86400.0;
    // Before 1899-12-30 the time still counts forward from midnight while the
    // day counts backward, so the fraction is subtracted.
    return days >= 0 ? double(days) + frac : double(days) - frac;
}

void DecodeDateTime(TDateTime value, qint64& days, int& seconds)
{
    if (!std::isfinite(value)) {
        days = 0;
        seconds = 0;
        return;
    }
    // trunc goes toward zero, so -1.25 gives day -1 and |-0.25| × 86400 = 21600 s (06:00), undoing
    // EncodeDateTime; NaN and infinities were mapped to day 0 at midnight above.
    days = static_cast<qint64>(std::trunc(value));
    seconds = static_cast<int>(std::llround(std::fabs(value - double(days)) * 86400.0));
    // Example: 0.999999999 rounds to 86400 s, so the result becomes day 1 at 00:00:00.
    if (seconds >= 86400) { // rounding reached midnight
        seconds = 0;
        days += value >= 0 ? 1 : -1;
    }
}

bool ParseDate(const QString& text, qint64& days)
{
    // A year of one to four digits, then month and day; "/" and "-" may be mixed, and QDate
    // rejects a day beyond its month's end.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,4})[/-](\\d{1,2})[/-](\\d{1,2})$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return false;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid()) return false;
    days = d.toJulianDay() - kEpochJulianDay;
    return true;
}

bool ParseTime(const QString& text, int& seconds)
{
    // Seconds are optional: "9:5" gives 9 × 3600 + 5 × 60 = 32700.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return false;
    const int h = m.captured(1).toInt(), mi = m.captured(2).toInt();
    const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    if (h > 23 || mi > 59 || s > 59) return false;
    seconds = h * 3600 + mi * 60 + s;
    return true;
}

} // namespace

bool TryStrToInt(const QString& text, int& value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].unicode() <= ' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && text[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // A text of only blanks, sign or prefix ("", "-", "0x") has no digits and fails.
    if (i >= n) return false;
    std::uint64_t acc = 0;
    // Hex may use all 32 bits, so "$FFFFFFFF" gives -1; decimal allows 2147483647, or 2147483648
    // after a minus sign. Checking after each digit keeps acc far below 64-bit overflow.
    const std::uint64_t limit = hex ? 0xFFFFFFFFULL : (negative ? 0x80000000ULL : 0x7FFFFFFFULL);
    for (; i < n; ++i) {
        const int d = HexDigit(text[i]);
        if (d < 0 || (!hex && d > 9)) return false;
        acc = acc * (hex ? 16 : 10) + std::uint64_t(d);
        if (acc > limit) return false;
    }
    std::uint32_t bits = static_cast<std::uint32_t>(acc);
    // Negating in unsigned arithmetic: "-0x10" gives bits 16, then 0u - 16 = 0xFFFFFFF0, read back
    // as -16.
    if (negative) bits = 0u - bits;
    value = static_cast<int>(bits);
    return true;
}

int StrToIntDef(const QString& text, int def)
{
    int v;
    // Any failure, out-of-range text included, gives def.
    return TryStrToInt(text, v) ? v : def;
}

QString IntToStr(int value)
{
    return QString::number(value);
}

QString FloatToStr(double value)
{
    if (std::isnan(value)) return QStringLiteral("nan");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // The shortest digits that read back to the same double, written in the C locale, so
    // TryStrToFloat parses them again.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

bool TryStrToFloat(const QString& text, double& value)
{
    const QString t = text.trimmed();
    if (t.compare(u"nan", Qt::CaseInsensitive) == 0) {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (t.compare(u"inf", Qt::CaseInsensitive) == 0 || t.compare(u"+inf", Qt::CaseInsensitive) == 0) {
        value = std::numeric_limits<double>::infinity();
        return true;
    }
    if (t.compare(u"-inf", Qt::CaseInsensitive) == 0) {
        value = -std::numeric_limits<double>::infinity();
        return true;
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // Beyond the spelled-out forms only finite values count, so an overflowing text such as
    // "1e999" is refused and value keeps its old content.
    if (!ok || !std::isfinite(v)) return false;
    value = v;
    return true;
}

QString DateToStr(TDateTime value)
{
    qint64 days;
    int secs;
    DecodeDateTime(value, days, secs);
    // The time is dropped, though DecodeDateTime's rounding just before midnight can already have
    // moved the day on.
    return QDate::fromJulianDay(days + kEpochJulianDay).toString(QStringLiteral("yyyy/MM/dd"));
}

QString TimeToStr(TDateTime value)
{
    qint64 days;
    int secs;
    DecodeDateTime(value, days, secs);
    // The day count is dropped; secs stays below 86400, so hours run from 00 to 23.
    return QStringLiteral("%1:%2:%3")
        .arg(secs / 3600, 2, 10, QLatin1Char('0'))
        .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(secs % 60, 2, 10, QLatin1Char('0'));
}

QString DateTimeToStr(TDateTime value)
{
    // Both halves decode the same value the same way, so a rounding that moves to the next day
    // moves the date and resets the time together.
    return DateToStr(value) + u' ' + TimeToStr(value);
}

bool TryStrToDate(const QString& text, TDateTime& value)
{
    qint64 days;
    if (!ParseDate(text.trimmed(), days)) return false;
    value = EncodeDateTime(days, 0);
    return true;
}

bool TryStrToTime(const QString& text, TDateTime& value)
{
    int secs;
    if (!ParseTime(text.trimmed(), secs)) return false;
    value = EncodeDateTime(0, secs);
    return true;
}

bool TryStrToDateTime(const QString& text, TDateTime& value)
{
    // simplified trims the text and collapses inner blanks to single spaces, so the first blank
    // separates date from time; without one, the text may be a date alone or a time alone on day
    // 0.
    const QString t = text.simplified();
    const qsizetype blank = t.indexOf(u' ');
    qint64 days = 0;
    int secs = 0;
    if (blank < 0) {
        if (ParseDate(t, days)) {
            value = EncodeDateTime(days, 0);
            return true;
        }
        if (!ParseTime(t, secs)) return false;
        value = EncodeDateTime(0, secs);
        return true;
    }
    // Both parts must parse; a third part stays in the time text and makes ParseTime fail.
    if (!ParseDate(t.left(blank), days) || !ParseTime(t.mid(blank + 1), secs)) return false;
    value = EncodeDateTime(days, secs);
    return true;
}
