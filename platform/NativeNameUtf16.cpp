/*
 * Converts between file-name bytes and UTF-16 so that any byte string survives the round trip.
 * Valid UTF-8 is decoded strictly through ValidUtf8Length, and each other byte becomes the lone
 * low surrogate U+DC00+byte. NativeNameFromUtf16 turns those surrogates back into the same bytes.
 */
#include "platform/NativeNameUtf16.h"

namespace platform {

namespace {

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not valid
// (overlong forms, surrogates and code points above U+10FFFF are invalid).
size_t ValidUtf8Length(std::string_view s, size_t i, char32_t& cp)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len;
    char32_t min;
    if (c < 0x80) { cp = c; return 1; }
    // Lead bytes C0, C1 and F5..FF are rejected at once: C0 and C1 could only start overlong
    // two-byte forms, and F5 and up only code points above U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; min = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; min = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; min = 0x10000; }
    else return 0;
    // A sequence cut off by the end of the name is invalid, so its lead byte is kept as a byte.
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // min rejects overlong forms: E0 80 80 decodes to 0, below 0x800. ED A0 80 decodes to U+D800
    // and is rejected as a surrogate.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string NativeNameFromUtf16(std::u16string_view name)
{
    std::string out;
    // One unit yields at most three bytes, and a surrogate pair yields four bytes for its two
    // units.
    out.reserve(name.size() * 3);
    const size_t n = name.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t u = name[i];
        if (IsHighSurrogate(u) && i + 1 < n && IsLowSurrogate(name[i + 1])) {
            // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (name[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out += static_cast<char>(u - 0xDC00); // escaped raw byte
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD); // a broken UTF-16 text has no byte form
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

std::u16string Utf16FromNativeName(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        char32_t cp = 0;
        const size_t len = ValidUtf8Length(bytes, i, cp);
        if (len == 0) {
            // For example, 0xFF becomes U+DCFF; only bytes 0x80..0xFF get here, since every byte
            // below 0x80 is valid.
            out += static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[i]));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return out;
}

} // namespace platform
