/*
 * Converts between QString and std::wstring with one code point per wchar_t, and compiles Boost
 * wide expressions whose case folding uses a Unicode locale built once for the process and imbued
 * into each expression.
 */
#include "foundation/WideRegex.h"

#include <locale>

namespace {

const std::locale& UnicodeLocale()
{
    // Built once on first use. Each name is tried in turn because std::locale throws
    // std::runtime_error for a name the system lacks; the classic locale is the last resort.
    static const std::locale locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            try {
                return std::locale(name);
            } catch (const std::runtime_error&) {
            }
        }
        return std::locale::classic();
    }();
    return locale;
}

} // namespace

std::wstring ToWide(const QString& text)
{
    // By hand: Qt's own conversion writes U+FFFD for a lone surrogate, which
    // would lose the bytes a name keeps that way.
    std::wstring out;
    out.reserve(static_cast<size_t>(text.size()));
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        // Only a high surrogate followed by a low one is joined, so D83D DE00 becomes the single
        // value 0x1F600; any other surrogate is copied alone.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out += static_cast<wchar_t>(QChar::surrogateToUcs4(c, text.at(i + 1).unicode()));
            ++i;
        } else {
            out += static_cast<wchar_t>(c);
        }
    }
    return out;
}

QString FromWide(std::wstring_view text)
{
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    for (const wchar_t w : text) {
        const auto c = static_cast<char32_t>(w);
        if (QChar::requiresSurrogates(c)) {
            out += QChar(QChar::highSurrogate(c));
            out += QChar(QChar::lowSurrogate(c));
        } else if (c <= 0xFFFF) {
            out += QChar(static_cast<char16_t>(c)); // a lone surrogate stays one
        } else {
            // Values beyond U+10FFFF have no UTF-16 form and become U+FFFD.
            out += QChar(QChar::ReplacementCharacter);
        }
    }
    return out;
}

QString FromWide(const boost::wsmatch::value_type& group)
{
    return group.matched ? FromWide(std::wstring_view(group.str())) : QString();
}

boost::wregex CompileWideRegex(const QString& pattern, bool ignoreCase)
{
    boost::wregex re;
    // The locale is imbued before assign because the pattern is compiled with the ctype of the
    // locale the expression holds at that moment.
    re.imbue(UnicodeLocale());
    re.assign(ToWide(pattern), ignoreCase ? boost::regex::perl | boost::regex::icase : boost::regex::perl);
    return re;
}
