/*
 * Reads a file as text and collects the one-line meta tags of its head into a map from names to
 * contents. ParseInfoHtml walks the text line by line. It begins matching once a line contains
 * "<head>" and returns after the line containing "</head>". MatchMetaLine takes the last meta tag
 * on a line that fits the pattern MetaAt checks by hand, with tag words compared without regard to
 * ASCII case.
 */
#include "updatelib/InfoPage.h"

#include "platform/TextFile.h"

namespace updatelib {

namespace {

char16_t Lower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
}

// word (lower-case ASCII) at line[pos], letter case ignored.
bool WordAt(std::u16string_view line, size_t pos, std::u16string_view word)
{
    // The first test keeps line.size() - pos from wrapping when pos lies past the end.
    if (pos > line.size() || line.size() - pos < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (Lower(line[pos + i]) != word[i]) return false;
    return true;
}

bool Contains(std::u16string_view line, std::u16string_view word)
{
    // Only positions holding a '<' are tried, so word must begin with '<'.
    for (size_t pos = line.find(u'<'); pos != std::u16string_view::npos; pos = line.find(u'<', pos + 1))
        if (WordAt(line, pos, word)) return true;
    return false;
}

size_t SkipSpaces(std::u16string_view line, size_t pos)
{
    while (pos < line.size() && line[pos] == u' ') ++pos;
    return pos;
}

// `<meta +name *= *"([^"]*)" +content *= *"([^"]*)".*>` from pos; the line
// must end with ">" after the second value.
bool MetaAt(std::u16string_view line, size_t pos, std::u16string_view& name, std::u16string_view& value)
{
    // For example, <META name="version" content="1.2"> gives the name "version" and the value
    // "1.2".
    if (!WordAt(line, pos, u"<meta")) return false;
    pos += 5;
    size_t next = SkipSpaces(line, pos);
    // next == pos means no space followed, which the pattern's " +" requires.
    if (next == pos || !WordAt(line, next, u"name")) return false;
    pos = SkipSpaces(line, next + 4);
    if (pos >= line.size() || line[pos] != u'=') return false;
    pos = SkipSpaces(line, pos + 1);
    if (pos >= line.size() || line[pos] != u'"') return false;
    size_t close = line.find(u'"', pos + 1);
    if (close == std::u16string_view::npos) return false;
    // A value runs to the next quote and may be empty, so it cannot contain a quote.
    name = line.substr(pos + 1, close - pos - 1);
    pos = close + 1;
    next = SkipSpaces(line, pos);
    if (next == pos || !WordAt(line, next, u"content")) return false;
    pos = SkipSpaces(line, next + 7);
    if (pos >= line.size() || line[pos] != u'=') return false;
    pos = SkipSpaces(line, pos + 1);
    if (pos >= line.size() || line[pos] != u'"') return false;
    close = line.find(u'"', pos + 1);
    if (close == std::u16string_view::npos) return false;
    value = line.substr(pos + 1, close - pos - 1);
    // ".*>": a ">" as the last character, after the value.
    return close + 1 < line.size() && line.back() == u'>';
}

} // namespace

bool MatchMetaLine(std::u16string_view line, std::u16string& name, std::u16string& value)
{
    // A line not ending in '>' cannot match, whatever it holds.
    if (line.empty() || line.back() != u'>') return false;
    // The expression's leading ".*" takes as much as it can: the last
    // "<meta" that fits wins.
    for (size_t pos = line.rfind(u'<'); pos != std::u16string_view::npos; pos = line.rfind(u'<', pos - 1)) {
        std::u16string_view n, v;
        if (MetaAt(line, pos, n, v)) {
            name.assign(n);
            value.assign(v);
            return true;
        }
        // Stops at the first character: pos - 1 would wrap to npos, and rfind would then search
        // from the end again without end.
        if (pos == 0) break;
    }
    return false;
}

void ParseInfoHtml(std::u16string_view text, InfoMap& map)
{
    bool inHead = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(u'\n', start);
        // The last line may lack a newline; next then equals the text's size and ends the loop.
        const size_t next = end == std::u16string_view::npos ? text.size() : end + 1;
        if (end == std::u16string_view::npos) end = text.size();
        std::u16string_view line = text.substr(start, end - start);
        start = next;
        // CRLF line ends are accepted.
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        if (line.empty()) continue;
        // Once set, inHead stays set, and the "<head>" line itself may carry a meta tag.
        if (!inHead) inHead = Contains(line, u"<head>");
        std::u16string name, value;
        // The hint is the position after any entry that already has this name.
        if (inHead && MatchMetaLine(line, name, value)) map.emplace_hint(map.upper_bound(name), name, value);
        // A meta tag on the "</head>" line is still taken before returning.
        if (Contains(line, u"</head>")) return;
    }
}

std::unique_ptr<InfoMap> LoadInfoFile(const QString& path)
{
    try {
        // Any exception while reading, decoding or filling the map gives nullptr instead of a map;
        // an empty file gives an empty map.
        const QString text = platform::DecodeText(platform::ReadBinaryFile(path)).text;
        auto map = std::make_unique<InfoMap>();
        ParseInfoHtml(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())),
                      *map);
        return map;
    } catch (...) {
        return nullptr;
    }
}

} // namespace updatelib
