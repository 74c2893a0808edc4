#pragma once
// Every file-name pattern is a Boost.Regex wide expression (Perl syntax) on
// std::wstring. Ignoring case must also fold letters beyond ASCII (full-width
// Latin, Greek, Cyrillic), which needs a Unicode ctype: the expression gets
// one of its own, so the process-wide locale is never changed.
#include <QString>
#include <boost/regex.hpp>
#include <string>
#include <string_view>

// UTF-16 to UTF-32 and back. A lone surrogate (a byte a file name keeps as
// U+DC80..U+DCFF) passes both ways as itself, so a rule that works on the
// wide text gives back every kept byte it did not change.
std::wstring ToWide(const QString& text);
QString FromWide(std::wstring_view text);
QString FromWide(const boost::wsmatch::value_type& group);

// Throws boost::regex_error for a pattern the library rejects.
boost::wregex CompileWideRegex(const QString& pattern, bool ignoreCase);
