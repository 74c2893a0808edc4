#pragma once
// How our archiver libraries carry a text from outside in the report they
// write for a command: an entry's or a file's name, a path, a library's or
// the system's words. A report is one line per thing said, each ended by
// "\n"; within a line such a text has each backslash doubled and each line
// feed written "\n", so a name holding a line break stays on its line and
// the program reads the same text back. The words of the library's own
// that open a line ("left out (a FIFO): ") hold neither, so a line is read
// back whole. Both are linear in the text's length.
#include <string>
#include <string_view>

namespace arcreport {

// A text as a line of a report holds it.
inline std::u16string Escaped(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        if (c == u'\\')
            out += u"\\\\";
        else if (c == u'\n')
            out += u"\\n";
        else
            out += c;
    }
    return out;
}

// A line of a report as it was before Escaped; a backslash that starts no
// pair Escaped writes stays as it is.
inline std::u16string Unescaped(std::u16string_view line)
{
    std::u16string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        const char16_t c = line[i];
        if (c == u'\\' && i + 1 < line.size() && (line[i + 1] == u'\\' || line[i + 1] == u'n')) {
            out += line[i + 1] == u'n' ? u'\n' : u'\\';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace arcreport
