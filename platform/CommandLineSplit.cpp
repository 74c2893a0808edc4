/*
 * Splits a command line in one pass over its UTF-16 units, tracking whether an argument has begun
 * and whether a quoted part is open. It also escapes text so that a quoted part splits back to
 * that same text.
 */
#include "platform/CommandLineSplit.h"

namespace platform {

std::vector<SplitArgument> SplitCommandLine(std::u16string_view line)
{
    std::vector<SplitArgument> args;
    SplitArgument current;
    bool inArg = false;
    bool quoted = false;
    const size_t n = line.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = line[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < n && (line[i + 1] == u'"' || line[i + 1] == u'\\'))
                current.text += line[++i];
            else if (c == u'"')
                quoted = false;
            else
                current.text += c;
            continue;
        }
        if (c == u'"') {
            // Only a quote that starts the argument marks it quoted: x"y" is one unquoted
            // argument, xy.
            if (!inArg)
                current.quoted = true;
            quoted = true;
            inArg = true; // "" is an empty argument
        } else if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            if (inArg)
                args.push_back(std::move(current));
            current = SplitArgument();
            inArg = false;
        } else {
            current.text += c;
            inArg = true;
        }
    }
    // An unclosed quote still ends its argument at the line's end.
    if (inArg)
        args.push_back(std::move(current));
    return args;
}

std::u16string EscapeForQuotesU16(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size() + 8);
    for (const char16_t c : text) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace platform
