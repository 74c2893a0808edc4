// The program joins command lines with QuoteArgument/EscapeForQuotes and
// the archiver libraries split them with SplitCommandLine: one table holds
// both sides so they cannot drift apart.
#include "platform/ArgumentList.h"
#include "platform/CommandLineSplit.h"

#include <gtest/gtest.h>

namespace {

// One expected argument: its text after splitting, and whether SplitCommandLine reports it came
// from quotes.
struct Arg {
    const char16_t* text;
    bool quoted;
};

struct Case {
    const char16_t* line;
    std::vector<Arg> args;
};

// Quotes join the text after them into one argument ("b c"d gives "b cd", flagged quoted), but
// -p"pass word" starts unquoted, so its flag is false. A backslash collapses only before a quote
// or another backslash ("a\\b" gives a\b, "a\b" keeps it), and an unterminated quote runs to the
// end of the line.
const Case kCases[] = {
    {u"", {}},
    {u"   ", {}},
    {u"a b", {{u"a", false}, {u"b", false}}},
    {u"  -x  \"b c\"d  C:\\x ", {{u"-x", false}, {u"b cd", true}, {u"C:\\x", false}}},
    {u"\"\"", {{u"", true}}},
    {u"\"a\\\"b\"", {{u"a\"b", true}}},
    {u"\"a\\\\b\"", {{u"a\\b", true}}},
    {u"\"a\\b\"", {{u"a\\b", true}}},
    {u"\"-gb/tmp/x y\" *", {{u"-gb/tmp/x y", true}, {u"*", false}}},
    {u"-p\"pass word\" x", {{u"-ppass word", false}, {u"x", false}}},
    {u"\"-rf\"", {{u"-rf", true}}},
    {u"a\tb\r\nc", {{u"a", false}, {u"b", false}, {u"c", false}}},
    {u"\"unterminated", {{u"unterminated", true}}},
    {u"\"\\\"", {{u"\"", true}}},
    {u"\"名前 ファイル\"", {{u"名前 ファイル", true}}},
};

TEST(CommandLineSplit, ProgramAndLibrariesSplitTheSameTable)
{
    for (const Case& c : kCases) {
        const std::u16string line(c.line);
        SCOPED_TRACE(QString::fromStdU16String(line).toStdString());
        // core carries text and the quoted flag; the Qt-side split gives text only, so only texts
        // are compared for it.
        const auto core = platform::SplitCommandLine(line);
        const QStringList qt = platform::SplitArguments(QString::fromStdU16String(line));
        ASSERT_EQ(core.size(), c.args.size());
        ASSERT_EQ(static_cast<size_t>(qt.size()), c.args.size());
        for (size_t i = 0; i < c.args.size(); ++i) {
            EXPECT_EQ(core[i].text, std::u16string(c.args[i].text));
            EXPECT_EQ(core[i].quoted, c.args[i].quoted);
            EXPECT_EQ(qt[static_cast<qsizetype>(i)].toStdU16String(), std::u16string(c.args[i].text));
        }
    }
}

TEST(CommandLineSplit, QuotedNamesComeBackWholeAndNeverAsSwitches)
{
    const char16_t* names[] = {u"a\"b", u"-rf", u"\\", u"x\\\"y", u"end\\", u"-gb\"quoted\"", u"", u" lead"};
    for (const char16_t* n : names) {
        const std::u16string name(n);
        const QString quoted = platform::QuoteArgument(QString::fromStdU16String(name));
        // " next" is appended so a name whose quoting runs on, such as one ending in a backslash,
        // would swallow the next word and leave one argument instead of two.
        const auto core = platform::SplitCommandLine(quoted.toStdU16String() + u" next");
        ASSERT_EQ(core.size(), 2u) << quoted.toStdString();
        EXPECT_EQ(core[0].text, name);
        EXPECT_TRUE(core[0].quoted);
        EXPECT_EQ(core[1].text, u"next");
        // Both escapers must agree on each name, or the program and the libraries would read the
        // same line differently.
        EXPECT_EQ(platform::EscapeForQuotesU16(name),
                  platform::EscapeForQuotes(QString::fromStdU16String(name)).toStdU16String());
    }
}

} // namespace
