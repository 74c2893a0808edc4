#pragma once
// The update information page: HTML whose head holds one
// <meta name="..." content="..."> per line. Only whole lines are read,
// from the line with "<head>" to the first line with "</head>"; tag and
// attribute words ignore letter case, values are kept as written.
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace updatelib {

// Name -> value, names ordered by UTF-16 code unit; equal names keep page order.
using InfoMap = std::multimap<std::u16string, std::u16string>;

// Adds the pairs of page text (lines split at LF, a CR before it dropped).
// Never throws, sets no locale, and takes time linear in the line length
// for all practical pages.
void ParseInfoHtml(std::u16string_view text, InfoMap& map);

// The page file decoded (UTF-8 when valid, else Shift_JIS / CP932; a
// byte-order mark wins) and parsed; null when it cannot be read.
std::unique_ptr<InfoMap> LoadInfoFile(const QString& path);

// One line tested as a meta entry; name and value receive the groups.
bool MatchMetaLine(std::u16string_view line, std::u16string& name, std::u16string& value);

} // namespace updatelib
