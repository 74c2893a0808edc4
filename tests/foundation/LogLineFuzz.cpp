// libFuzzer target: any UTF-16 text as a log text. What the log writes is one
// line with nothing hidden in it, writing it again changes nothing, and a
// text with nothing to show is kept as it is.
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
    if (!anyHidden && line != text)
        std::abort();
    if (OneLogLine(line) != line)
        std::abort();
    for (const QString& part : ReportLines(text))
        if (part.contains(QLatin1String("\r\n")))
            std::abort();
    return 0;
}
