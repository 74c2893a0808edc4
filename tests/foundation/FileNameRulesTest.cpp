/*
 * Tests the bulk-rename rules: zero-filling or zero-suppressing one run of digits, regex and
 * wildcard replacement over a chosen part of a name, wildcard-to-regex conversion, and the split
 * into stem and extension. Each rule returns whether it applied and is checked through Outcome,
 * which turns a false return into "<untouched>" so one expected string covers both outcomes.
 * Across the cases, part 0 is the whole name, 1 the stem and 2 the extension with its period.
 * Out-of-range arguments throw Exception with a message naming the function and the parameter, and
 * bad patterns throw boost::regex_error; in each case result stays unchanged.
 */
#include "foundation/FileNameRules.h"

#include "platform/Exception.h"
#include "platform/NativeName.h"

#include <boost/regex.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// expected null: the rule does not apply (false, result untouched).
struct RuleCase {
    const char* name;
    // One-based index of the run of digits the rule works on.
    int idx;
    // Digit count for ZeroFill cases; ZeroSuppress cases leave it 0 and use part.
    int digitsOrPart;
    int part;
    const char* expected;
};

// Stands for a rule that returned false; Outcome puts it in place of the result, so result text is
// not compared in that case.
constexpr const char* kUntouched = "<untouched>";

QString Outcome(bool applied, const QString& result)
{
    return applied ? result : QString::fromUtf8(kUntouched);
}

QString U(const char* s) { return QString::fromUtf8(s); }

} // namespace

TEST(ZeroFill, PadsTheChosenRunOfDigits)
{
    // A run longer than the count ("1234" against 3) is untouched, as is a name without the chosen
    // run and a count of 0. Part 2 pads the run in the extension ("mp3" becomes "mp03"), and a
    // name with no extension never matches part 2. "a12b3.txt" gives the same result for the whole
    // name and for the stem.
    const RuleCase cases[] = {
        {"img1.jpg", 1, 3, 0, "img001.jpg"},    {"img1234.jpg", 1, 3, 0, kUntouched},
        {"photo.jpg", 1, 3, 0, kUntouched},     {"a12b3.txt", 2, 2, 0, "a12b03.txt"},
        {"a12b3.txt", 2, 2, 1, "a12b03.txt"},   {"a12.txt", 2, 2, 0, kUntouched},
        {"track2.mp3", 1, 2, 2, "track2.mp03"}, {"x12", 1, 5, 0, "x00012"},
        {"noext", 1, 2, 2, kUntouched},         {"img7.jpg", 1, 0, 0, kUntouched},
    };
    for (const auto& c : cases) {
        QString result = QStringLiteral("<untouched>");
        EXPECT_EQ(Outcome(ChgFileNameZeroFill(U(c.name), c.idx, c.digitsOrPart, c.part, result), result), U(c.expected))
            << c.name;
    }
}

// A count beyond what a name can hold is refused before any text is built.
TEST(ZeroFill, DigitsAreBoundedByWhatANameHolds)
{
    QString result;
    // The count is the width of the whole run, so 255 on "x1" adds 254 zeros in front of the
    // existing "1".
    ASSERT_TRUE(ChgFileNameZeroFill(QStringLiteral("x1"), 1, ChgFileNameMaxFillDigits(), 0, result));
    EXPECT_EQ(result, u'x' + QString(254, u'0') + u'1');
    EXPECT_EQ(ChgFileNameMaxFillDigits(), 255);
    result = QStringLiteral("keep");
    // Both 256 and a count near the int limit throw before any text is built, so result keeps
    // "keep".
    for (const int digits : {256, 2000000000}) {
        try {
            ChgFileNameZeroFill(QStringLiteral("x1"), 1, digits, 0, result);
            ADD_FAILURE() << "no throw for " << digits;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("ChgFileNameZeroFillのdigitsが範囲外です。"));
        }
    }
    EXPECT_EQ(result, QStringLiteral("keep"));
}

TEST(ZeroSuppress, DropsLeadingZerosOfTheChosenRun)
{
    // A run of zeros keeps one "0". A run with no leading zero still counts as applied ("img7.jpg"
    // is returned, not untouched). Index 2 changes only the second run, so "0010" stays.
    const RuleCase cases[] = {
        {"img007.jpg", 1, 0, 0, "img7.jpg"}, {"img000.jpg", 1, 0, 0, "img0.jpg"},
        {"img7.jpg", 1, 0, 0, "img7.jpg"},   {"a0010b0002", 2, 0, 0, "a0010b2"},
        {"noext", 1, 0, 2, kUntouched},      {"abc", 1, 0, 0, kUntouched},
    };
    for (const auto& c : cases) {
        QString result = QStringLiteral("<untouched>");
        EXPECT_EQ(Outcome(ChgFileNameZeroSuppress(U(c.name), c.idx, c.part, result), result), U(c.expected)) << c.name;
    }
}

TEST(NumericRules, IndexOutsideOneToFiveThrowsNamedError)
{
    QString result = QStringLiteral("keep");
    // 0 and 6 lie just outside 1 to ChgFileNameMaxNumericIndex(). Each rule throws with its own
    // message, and result is left as it was.
    for (int idx : {0, 6}) {
        try {
            ChgFileNameZeroFill(QStringLiteral("a1"), idx, 2, 0, result);
            ADD_FAILURE() << "no throw";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("ChgFileNameZeroFillのnumeric_idxが範囲外です。"));
        }
        try {
            ChgFileNameZeroSuppress(QStringLiteral("a1"), idx, 0, result);
            ADD_FAILURE() << "no throw";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("ChgFileNameZeroSuppressのnumeric_idxが範囲外です。"));
        }
    }
    EXPECT_EQ(result, QStringLiteral("keep"));
    EXPECT_EQ(ChgFileNameMaxNumericIndex(), 5);
}

TEST(RegexReplace, ReplacesGroupsOfTheWholeChosenPart)
{
    struct Case {
        const char* name;
        const char* pattern;
        const char* replacement;
        bool icase;
        int part;
        const char* expected;
    };
    // $n inserts a group, and \U or \L turns the rest of the replacement to upper or lower case
    // ("\L$1\U$2" gives "abcDEF"). The pattern must match the whole chosen part, so "abc" against
    // stem "abc_def" is untouched. The stem is replaced entirely: "\U$1" drops "_def". The icase
    // flag decides whether "ABC" matches "abc". On a name without an extension, part 2 appends the
    // replacement to the empty extension.
    const Case cases[] = {
        {"abc_def.txt", "(.*)_(.*)", "$2-$1", false, 1, "def-abc.txt"},
        {"abc_def.txt", "(.*)_(.*)", "\\U$1", false, 1, "ABC.txt"},
        {"ABC_def.txt", "(.*)_(.*)", "\\L$1\\U$2", false, 1, "abcDEF.txt"},
        {"abc_def.txt", "abc", "x", false, 1, kUntouched},
        {"abcdef", "ABC(.*)", "$1", true, 0, "def"},
        {"abcdef", "ABC(.*)", "$1", false, 0, kUntouched},
        {"ab", ".*", "$0$0", false, 0, "abab"},
        {"a.txt", ".*", "", false, 2, "a"},
        {"noext", ".*", "X", false, 2, "noextX"},
        {"noext", ".*", "X", false, 1, "X"},
        // A hidden name is all stem: its leading "." is no extension.
        {".bashrc", "\\.(.*)", "$1.old", false, 1, "bashrc.old"},
        {".bashrc", ".*", ".bak", false, 2, ".bashrc.bak"},
        {".config.bak", "(.*)", "\\U$1", false, 2, ".config.BAK"},
        {"abc", "(a)(b)(c)", "$5$3$10", false, 0, "$5ca0"},
        {"abc", "(a)(b)(c)", "$&\\1${1}", false, 0, "$&\\1${1}"},
        {"ÄБΣＡ.txt", "äбσａ", "ok", true, 1, "ok.txt"},
        {"Ωmega", "(.)mega", "\\L$1", false, 0, "ω"},
        // Text taken from a group is never read as a reference again.
        {"a-$1.txt", "(.*)-(.*)", "$2_$1", false, 0, "$1.txt_a"},
        {"$2_x", "(.*)_(.*)", "\\U$1$2", false, 0, "$2x"},
        {"abcdefghijkl", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", "$12$1$05", false, 0, "laabcdefghijkl5"},
    };
    // Reference rules the cases rely on: "$5" with three groups stays literal, "$10" with three
    // groups is $1 followed by "0", "$&", "\1" and "${1}" are literal, and with twelve groups
    // "$12" is read as two digits while "$05" is $0 followed by "5". Case-insensitive matching
    // also covers Cyrillic, Greek and full-width letters.
    for (const auto& c : cases) {
        QString result = QStringLiteral("<untouched>");
        EXPECT_EQ(Outcome(RegexReplaceName(U(c.name), U(c.pattern), U(c.replacement), c.icase, c.part, result), result),
                  U(c.expected))
            << c.name << " " << c.pattern;
    }
    QString result = QStringLiteral("keep");
    // An unbalanced group fails to compile, throwing before result is written.
    EXPECT_THROW(RegexReplaceName(QStringLiteral("a"), QStringLiteral("(a"), QString(), false, 0, result),
                 boost::regex_error);
    EXPECT_EQ(result, QStringLiteral("keep"));
}

TEST(WildcardToRegex, ConvertsAsTheFiltersExpect)
{
    // Each pattern gets ^ and $ around it, "*" becomes ".*", "?" and the regex metacharacters,
    // backslash included, are escaped to match literally, and parentheses pass through as groups.
    // "|" splits the pattern into parenthesized alternatives, and "||" yields an empty one.
    const std::pair<const char*, const char*> cases[] = {
        {"*.txt", R"(^.*\.txt$)"},
        {"a?b", R"(^a\?b$)"},
        {"*.jpg|*.png", R"(^(.*\.jpg)|(.*\.png)$)"},
        {"", "^$"},
        {"a[1]", R"(^a\[1\]$)"},
        {"(*)-(*)", R"(^(.*)\-(.*)$)"},
        {"a||b", "^(a)|()|(b)$"},
        {R"(c:\x)", R"(^c:\\x$)"},
        {"a+b^c$", R"(^a\+b\^c\$$)"},
    };
    for (const auto& [wild, re] : cases)
        EXPECT_EQ(WildcardToRegex(U(wild)), U(re)) << wild;
}

TEST(WildcardReplace, ParenthesesMakeGroupsForTheReplacement)
{
    QString result;
    // "(*)" captures the stem as group 1, so "$1.bak" turns "notes.txt" into "notes.bak". Below,
    // case-insensitive matching covers full-width letters. "?" is literal, so "a?txt" does not
    // match "a.txt", and an unclosed "(" throws.
    ASSERT_TRUE(WildcardReplaceName(QStringLiteral("notes.txt"), QStringLiteral("(*).txt"), QStringLiteral("$1.bak"),
                                    false, 0, result));
    EXPECT_EQ(result, QStringLiteral("notes.bak"));
    ASSERT_TRUE(WildcardReplaceName(QStringLiteral("ＡＢＣ.TXT"), QStringLiteral("ａｂｃ.txt"), QStringLiteral("x"), true, 0,
                                    result));
    EXPECT_EQ(result, QStringLiteral("x"));
    EXPECT_FALSE(WildcardReplaceName(QStringLiteral("a.txt"), QStringLiteral("a?txt"), QStringLiteral("x"), false, 0,
                                     result));
    EXPECT_THROW(WildcardReplaceName(QStringLiteral("a"), QStringLiteral("(*"), QString(), false, 0, result),
                 boost::regex_error);
}

// A name's bytes that are not UTF-8 stay in it (as U+DC80+byte): every rule
// gives them back where it did not change them. Latin-1, Shift_JIS with an
// ASCII second byte ("ソ" is 83 5C), a code page 932 twin (NEC "∵", 87 9A).
TEST(RenameRules, KeepTheBytesOfANameThatIsNotUtf8)
{
    using Rule = std::function<bool(const QString&, QString&)>;
    // Fill pads the first run of digits to three in the whole name; suppress works on the stem.
    const Rule fill = [](const QString& n, QString& r) { return ChgFileNameZeroFill(n, 1, 3, 0, r); };
    const Rule suppress = [](const QString& n, QString& r) { return ChgFileNameZeroSuppress(n, 1, 1, r); };
    // The factories capture the pattern pointers by value, so each Rule can outlive the call that
    // built it.
    const auto regex = [](const char* pattern, const char* replacement, bool icase, int part) -> Rule {
        return [=](const QString& n, QString& r) { return RegexReplaceName(n, U(pattern), U(replacement), icase, part, r); };
    };
    const auto wildcard = [](const char* pattern, const char* replacement, int part) -> Rule {
        return [=](const QString& n, QString& r) { return WildcardReplaceName(n, U(pattern), U(replacement), false, part, r); };
    };
    struct Case {
        const char* what;
        std::string name;
        Rule rule;
        std::string expected;
    };
    const std::string sjis = "\x83\x5c\x83\x74\x83\x67"; // ソフト
    const std::string twin = "\x87\x9a";                     // ∵ (NEC row 13)
    const Case cases[] = {
        {"Latin-1, replace", "caf\xe9 1.txt", regex("caf(.*)", "CAF$1", false, 0), "CAF\xe9 1.txt"},
        {"Latin-1, replace ignoring case", "caf\xe9 1.txt", regex("CAF(.)(.*)", "$2_$1", true, 1), " 1_\xe9.txt"},
        {"Latin-1, upper case of a group", "caf\xe9 1.txt", regex("(.*)", "\\U$1", false, 1), "CAF\xe9 1.txt"},
        {"Latin-1, lower case of a group", "CAF\xe9\xc9 \xe9.TXT", regex("(.*)", "\\L$1", false, 0), "caf\xe9\xc9 \xe9.txt"},
        {"Latin-1, zero fill", "caf\xe9 1.txt", fill, "caf\xe9 001.txt"},
        {"Latin-1, wildcard", "caf\xe9 1.txt", wildcard("(*) (*)", "$2-$1", 1), "1-caf\xe9.txt"},
        {"Shift_JIS, zero fill", sjis + "_1.txt", fill, sjis + "_001.txt"},
        {"Shift_JIS, zero suppress", sjis + "_007.txt", suppress, sjis + "_7.txt"},
        {"Shift_JIS, replace", sjis + "_1.txt", regex("(.*)_(.*)", "$2_$1", false, 1), "1_" + sjis + ".txt"},
        {"Shift_JIS, upper-case extension", sjis + "_1.txt", regex("(.*)", "\\U$1", false, 2), sjis + "_1.TXT"},
        {"Shift_JIS, wildcard", sjis + "_1.txt", wildcard("(*)_1.txt", "$1_2.txt", 0), sjis + "_2.txt"},
        {"twin, zero fill", twin + "01.txt", fill, twin + "001.txt"},
        {"twin, zero suppress", twin + "01.txt", suppress, twin + "1.txt"},
        {"twin, replace", twin + "01.txt", regex("(.*)", "\\L$1-x", true, 1), twin + "01-x.txt"},
        {"twin, wildcard", twin + "01.txt", wildcard("(*)0(*)", "$1_$2", 1), twin + "_1.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString result;
        // The name enters as FromNativeName's QString and leaves as ToNativeName's bytes.
        // Comparing bytes shows any byte that a rule lost or altered outside the text it changed.
        ASSERT_TRUE(c.rule(platform::FromNativeName(c.name), result));
        EXPECT_EQ(platform::ToNativeName(result), c.expected);
    }
}

TEST(SplitFileNameExt, ExtensionIsFromTheLastPeriod)
{
    // The extension starts at the last period and includes it, so "a." has extension ".". A hidden
    // name's leading period does not start an extension, and a period in a folder part counts for
    // nothing.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"a.tar.gz", "a.tar", ".gz"}, {"noext", "noext", ""}, {".bashrc", ".bashrc", ""}, {"a.", "a", "."},
        {".config.bak", ".config", ".bak"}, {"dir.d/.hidden", "dir.d/.hidden", ""}, {"dir.d/name", "dir.d/name", ""}};
    for (const auto& [name, stem, ext] : cases) {
        QString s, e;
        SplitFileNameExt(U(name), s, e);
        EXPECT_EQ(s, U(stem));
        EXPECT_EQ(e, U(ext));
    }
}
