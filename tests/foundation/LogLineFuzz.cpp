// libFuzzer target: any UTF-16 text as a log text. What the log writes is one
// line with nothing hidden in it, a text with nothing to show (and no
// backslash) is kept as it is, and the backslash notation reads back to the
// text: each backslash escape to its character, "<U+...>" as written.
#include "foundation/Log.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool Hidden(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069) || c == 0x061C || (c >= 0x200B && c <= 0x200F) || c == 0x2060
        || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

// The text read back from a log line: the backslash escapes undone.
// False where a backslash starts no escape of the notation.
bool ReadBack(const QString& line, QString& out)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != u'\\') {
            out += line[i];
            continue;
        }
        if (++i == line.size())
            return false;
        const char16_t c = line[i].unicode();
        if (c == u'\\') out += u'\\';
        else if (c == u'n') out += u'\n';
        else if (c == u'r') out += u'\r';
        else if (c == u't') out += u'\t';
        else if (c == u'x' && i + 2 < line.size()) {
            bool ok = false;
            out += QChar(char16_t(line.mid(i + 1, 2).toUShort(&ok, 16)));
            if (!ok)
                return false;
            i += 2;
        } else
            return false;
    }
    return true;
}

// The text as the log writes it apart from the backslash escapes: line
// breaks at the end dropped, characters above U+007F in their "<U+...>" form.
QString WithoutBackslashEscapes(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == u'\n' || text[end - 1] == u'\r'))
        --end;
    QString out;
    for (const QChar ch : QStringView(text).left(end)) {
        const char16_t c = ch.unicode();
        if (c >= 0x80 && Hidden(c))
            out += QLatin1String("<U+") + QString::number(c, 16).toUpper().rightJustified(4, u'0') + u'>';
        else
            out += ch;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text[qsizetype(i / 2)] = QChar(char16_t(data[i] | (data[i + 1] << 8)));
    const QString line = OneLogLine(text);
    bool anyHidden = false;
    for (const QChar c : line)
        if (Hidden(c.unicode()))
            std::abort();
    for (const QChar c : text)
        anyHidden = anyHidden || Hidden(c.unicode());
    if (!anyHidden && !text.contains(u'\\') && line != text)
        std::abort();
    QString back;
    if (!ReadBack(line, back) || back != WithoutBackslashEscapes(text))
        std::abort();
    for (const QString& part : ReportLines(text))
        if (part.contains(QLatin1String("\r\n")))
            std::abort();
    return 0;
}
