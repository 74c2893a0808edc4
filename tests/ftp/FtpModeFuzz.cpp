// libFuzzer target: the permission text of listed entries as the modify
// operations read it. Any bytes as a LIST reply; each entry's mode text must
// read as twelve bits that write back to the same text, or as no mode.
#include "filelist/core/FileData.h"
#include "ftp/FtpListing.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The "ls" form of the bits, as servers list them.
QString ModeText(unsigned bits)
{
    static const char letters[] = "rwxrwxrwx";
    QString text(QLatin1Char('-'));
    for (int i = 0; i < 9; ++i) text += (bits & (0400u >> i)) ? QLatin1Char(letters[i]) : QLatin1Char('-');
    const struct {
        unsigned bit;
        int place;
        char with, without;
    } specials[] = {{04000, 3, 's', 'S'}, {02000, 6, 's', 'S'}, {01000, 9, 't', 'T'}};
    for (const auto& s : specials)
        if (bits & s.bit) text[s.place] = QLatin1Char(text[s.place] == u'-' ? s.without : s.with);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const FtpListItem& item : ftplisting::ParseListing(bytes, false, QDate(2024, 1, 1))) {
        for (const QString& mode : {item.PermissionDisplay(), QString::fromLatin1(bytes.left(12))}) {
            unsigned bits = 0;
            if (!kelnor::ModeStringToBits(mode, bits)) continue;
            if (bits > 07777) std::abort();
            const QString octal = kelnor::ModeBitsToOctal(bits);
            if (octal.size() != 4) std::abort();
            unsigned again = 0;
            if (!kelnor::ModeStringToBits(ModeText(bits), again) || again != bits) std::abort();
        }
    }
    return 0;
}
