#include "ftp/FtpPwdReply.h"

#include <utility>

namespace {

// A quote at i ends a word: a blank or the end of the line follows it.
bool EndsWord(const QString& line, qsizetype i)
{
    return i + 1 == line.size() || line[i + 1].isSpace();
}

// text with each doubled quote read as one; none where a quote stands alone.
std::optional<QString> Undoubled(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] != u'"') continue;
        if (i + 1 == text.size() || text[i + 1] != u'"') return std::nullopt;
        ++i;
    }
    return out;
}

void Add(QStringList& readings, const QString& reading)
{
    if (!reading.isEmpty() && !readings.contains(reading)) readings << reading;
}

// The path from the quote at open to the next quote not doubled, a doubled
// quote read as one, and where that quote stands; none where no quote
// closes it.
std::optional<std::pair<QString, qsizetype>> QuotedFrom(const QString& line, qsizetype open)
{
    QString path;
    for (qsizetype i = open + 1; i < line.size(); ++i) {
        if (line[i] != u'"') {
            path += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == u'"') {
            path += u'"';
            ++i;
        } else {
            return std::pair{path, i};
        }
    }
    return std::nullopt;
}

// An unquoted path, text beginning with "/", and what may follow it: text
// itself where no blank is in it; else each part of it that ends where a
// word does, the shortest first, and the whole, within the bounds.
void AddUnquoted(QStringList& readings, const QString& text)
{
    qsizetype chars = 0;
    for (qsizetype end = 1; end <= text.size() && readings.size() < kMaxPwdReadings; ++end) {
        const bool wordEnds = end == text.size() || (text[end].isSpace() && !text[end - 1].isSpace());
        if (!wordEnds) continue;
        chars += end;
        if (chars > kMaxPwdReadingChars) return;
        Add(readings, text.left(end));
    }
}

// The path's parts without empty and "." ones, ".." taking one away: the
// same folder written one way.
QString Normalized(const QString& path)
{
    QStringList parts;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts << part;
    }
    return u'/' + parts.join(u'/');
}

} // namespace

QStringList PwdReadings(const QString& line)
{
    QStringList readings;
    const QString text = line.trimmed();
    const qsizetype open = line.indexOf(u'"');
    if (text.startsWith(u'/') || open < 0) {
        if (text.startsWith(u'/')) AddUnquoted(readings, text);
        return readings;
    }
    // The standard reading: to the first quote that is not doubled.
    const std::optional<std::pair<QString, qsizetype>> strict = QuotedFrom(line, open);
    const qsizetype close = strict ? strict->second : -1;
    qsizetype last = -1;
    for (qsizetype i = line.size() - 1; i > open; --i) {
        if (line[i] == u'"' && EndsWord(line, i)) {
            last = i;
            break;
        }
    }
    if (strict && (EndsWord(line, close) || last < 0)) Add(readings, strict->first);
    if (last < 0) return readings;
    const QString span = line.mid(open + 1, last - open - 1);
    if (const std::optional<QString> one = Undoubled(span)) Add(readings, *one);
    Add(readings, span);
    return readings;
}

std::optional<QString> PwdReadingOf(const QStringList& readings, const QString& folder)
{
    if (readings.contains(folder)) return folder;
    const QString wanted = Normalized(folder);
    for (const QString& reading : readings)
        if (reading.startsWith(u'/') && Normalized(reading) == wanted) return reading;
    return std::nullopt;
}
