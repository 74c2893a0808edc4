/*
 * Checks password scrambling and the split and join of delimited text. The scramble tests pin the
 * stored form: a two-character key followed by two printable characters per UTF-8 byte. The key
 * must differ between calls made a few milliseconds apart. Any damaged stored text must give the
 * empty password. The split tests run a table of inputs against the items they must yield.
 */
#include "foundation/DelimitedText.h"
#include "foundation/PasswordScramble.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Accepts only '!' to '~', so a blank also fails; the empty string passes.
bool PrintableAscii(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() < 0x21 || c.unicode() > 0x7E) return false;
    return true;
}

TEST(PasswordScrambleTest, RoundTripsAndKeepsTheStoredForm)
{
    for (const QString& pass : {QString("a"), QString("secret pass"), QString::fromUtf8("パス語"),
                                QString(QChar(0x7F)) + QChar(0xFF)}) {
        const QString stored = ScramblePassword(pass);
        SCOPED_TRACE(stored.toStdString());
        // For "x" this is 2 * (1 + 1) = 4, the check after the loop; the three Japanese characters
        // take 9 UTF-8 bytes, giving 20, and U+007F plus U+00FF take 3, giving 8.
        EXPECT_EQ(stored.size(), 2 * (1 + pass.toUtf8().size()));
        EXPECT_TRUE(PrintableAscii(stored));
        EXPECT_NE(stored.mid(2), pass);
        EXPECT_EQ(UnscramblePassword(stored), pass);
    }
    EXPECT_EQ(ScramblePassword("x").size(), 4);
}

TEST(PasswordScrambleTest, KeyChangesFromCallToCall)
{
    const QString first = ScramblePassword("same");
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    const QString second = ScramblePassword("same");
    EXPECT_NE(first, second);
    EXPECT_EQ(UnscramblePassword(first), "same");
    EXPECT_EQ(UnscramblePassword(second), "same");
}

TEST(PasswordScrambleTest, DamagedStoredTextsGiveTheEmptyPassword)
{
    EXPECT_EQ(ScramblePassword(""), "");
    const QString good = ScramblePassword("abc");
    // Covers empty text, odd lengths, a stored text cut short and texts the scramble would not
    // produce.
    for (const QString& bad : {QString(), QString("A"), good.left(5), QString("@0~~"), QString("@0A9"),
                               QString::fromUtf8("@0あい")})
        EXPECT_EQ(UnscramblePassword(bad), "") << bad.toStdString();
    EXPECT_EQ(UnscramblePassword(good.left(2)), ""); // the key alone
}

struct SplitCase {
    const char* text;
    QStringList items;
};

TEST(DelimitedTextTest, SplitsAtTheDelimiterAndBlanks)
{
    // Blanks and tabs separate items like commas and are trimmed. An empty item survives between
    // commas or after a final comma, but not when only a blank follows that comma. A doubled quote
    // inside quotes is one quote, and an unclosed quote runs to the end.
    const SplitCase cases[] = {
        {"", {}},
        {"a,b", {"a", "b"}},
        {"  a , b  ", {"a", "b"}},
        {"a b,c", {"a", "b", "c"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"a, ", {"a"}},
        {"\"x y\",\"q\"\"uote\",\"\"", {"x y", "q\"uote", ""}},
        {"\"open", {"open"}},
        {"a\tb", {"a", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommaText(c.text), c.items) << c.text;
    EXPECT_EQ(SplitDelimitedText(".exe;.bat", u';'), QStringList({".exe", ".bat"}));
    // A NUL character separates like a blank.
    EXPECT_EQ(SplitCommaText(QString("a") + QChar(0) + "b"), QStringList({"a", "b"}));
}

TEST(DelimitedTextTest, JoinQuotesWhatWouldSplitAndRoundTrips)
{
    const QStringList items{"7-ZIP32.DLL", "with blank", "q\"uote", "a,b", ""};
    // Only items holding a blank, a quote or a comma are quoted; the empty last item leaves a
    // trailing comma.
    EXPECT_EQ(JoinCommaText(items), "7-ZIP32.DLL,\"with blank\",\"q\"\"uote\",\"a,b\",");
    EXPECT_EQ(SplitCommaText(JoinCommaText(items)), items);
}

} // namespace
