// libFuzzer target: any bytes as a settings file, read as the program reads
// one (byte-order mark, UTF-8 keeping stray bytes, or CP932; both readings of
// a file without a mark), every value through every reader.
// What the store writes back must read back to the same text and the same
// values; the bytes as one value, written and read again, are that value
// (line breaks and NULs become blanks, as the writer says).
#include "foundation/IniFileEx.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = ::memfd_create("ini-fuzz", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    {
        TMemIniFile ini(QString::fromStdString("/proc/self/fd/" + std::to_string(fd)));
        QStringList sections;
        ini.ReadSections(sections);
        for (const QString& section : sections) {
            QStringList keys, values;
            ini.ReadSection(section, keys);
            ini.ReadSectionValues(section, values);
            for (const QString& key : keys) {
                ini.ReadString(section, key, QString());
                ini.ReadInteger(section, key, 0);
                ini.ReadBool(section, key, false);
                ini.ReadFloat(section, key, 0);
                ini.ReadDateTime(section, key, TDateTime());
                ini.ReadCount(section, key);
                ini.ReadStringReadings(section, key);
            }
        }
        const QString text = ini.GetText();
        IniDocument again;
        again.Parse(text);
        if (again.Format() != text)
            std::abort();
        for (const QString& section : sections) {
            QStringList keys;
            ini.ReadSection(section, keys);
            for (const QString& key : keys) {
                const QString* value = again.FindValue(section, key);
                if (!value || *value != ini.ReadString(section, key, QString()))
                    std::abort();
            }
        }
    }
    // Written back like the file (line ends as they are: CR LF files get
    // them made even), the text reads back as itself; a file without a mark
    // read as UTF-8, bytes that form none kept, comes back byte for byte.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const platform::TextContent content = platform::DecodeText(bytes);
    if (!content.crlf) {
        const QByteArray rewritten = platform::EncodeTextLike(content.text, content);
        if (platform::DecodeText(rewritten).text != content.text)
            std::abort();
        if (content.encoding == platform::TextEncoding::Ansi && !content.cp932 && rewritten != bytes)
            std::abort();
    }
    QString value = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    IniDocument written;
    written.SetValue(QStringLiteral("S"), QStringLiteral("k"), value);
    IniDocument read;
    read.Parse(written.Format());
    for (QChar& c : value)
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            c = u' ';
    const QString* back = read.FindValue(QStringLiteral("S"), QStringLiteral("k"));
    if (!back || *back != value)
        std::abort();
    ::close(fd);
    return 0;
}
