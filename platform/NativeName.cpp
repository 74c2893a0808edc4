/*
 * Converts file-name bytes to QString and back under the kept-byte rule, with fast paths for names
 * that are all ASCII and a scan for kept bytes.
 */
#include "platform/NativeName.h"

#include "platform/NativeNameUtf16.h"

namespace platform {

QString FromNativeName(std::string_view bytes)
{
    // Most names are ASCII, which reads the same as Latin-1: one allocation
    // instead of two, once per listed entry.
    bool ascii = true;
    for (const char c : bytes)
        ascii &= static_cast<unsigned char>(c) < 0x80;
    // An empty name takes the general path, which yields an empty string.
    if (ascii && !bytes.empty())
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const std::u16string u = Utf16FromNativeName(bytes);
    return QString(reinterpret_cast<const QChar*>(u.data()), static_cast<qsizetype>(u.size()));
}

void FromNativeName(std::string_view bytes, QString& out)
{
    unsigned char all = 0;
    for (const char c : bytes)
        all |= static_cast<unsigned char>(c);
    // An OR of all bytes below 0x80 means every byte is ASCII, and each one is widened directly
    // into out's buffer.
    if (all < 0x80 && !bytes.empty()) {
        out.resize(static_cast<qsizetype>(bytes.size()));
        char16_t* d = reinterpret_cast<char16_t*>(out.data());
        for (const char c : bytes)
            *d++ = static_cast<unsigned char>(c);
        return;
    }
    out = FromNativeName(bytes);
}

std::string ToNativeName(const QString& name)
{
    return NativeNameFromUtf16(std::u16string_view(
        reinterpret_cast<const char16_t*>(name.utf16()), static_cast<size_t>(name.size())));
}

bool HasKeptBytes(QStringView text)
{
    // U+DC80..U+DCFF is the range that Utf16FromNativeName gives the bytes 0x80..0xFF.
    for (const QChar c : text)
        if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF) return true;
    return false;
}

} // namespace platform
