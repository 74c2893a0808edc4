#pragma once
// The one quoting rule of command lines, without Qt, so that the standalone
// archiver libraries split exactly as the program joins (ArgumentList.h is
// built on this). Blanks (space, tab, CR, LF) separate arguments; a double
// quote opens or closes a quoted part; inside a quoted part "\"" stands for a
// quote and "\\" for a backslash (any other backslash is kept). Outside quotes
// a backslash is an ordinary character. "" is an empty argument.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct SplitArgument {
    std::u16string text;
    // The argument began with a quote: a quoted field is always data (a
    // name), never a switch, whatever its text starts with.
    bool quoted = false;
};

std::vector<SplitArgument> SplitCommandLine(std::u16string_view commandLine);
// text with its quotes and backslashes escaped, for use inside quotes.
std::u16string EscapeForQuotesU16(std::u16string_view text);

} // namespace platform
