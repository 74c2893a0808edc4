#pragma once
// The case folding list orders compare names with: code unit by code unit
// after folding, the same way for every pair so that the order stays strict.
// A locale collation per comparison would cost more than the listing itself.
#include <QChar>

namespace kelnor {

inline char16_t FoldNameChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80) return u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + 32) : u;
    return c.toCaseFolded().unicode();
}

} // namespace kelnor
