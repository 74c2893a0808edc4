// The archiver libraries take exactly the command lines the program builds,
// and nothing that could slip in an operation or a switch.
#include "shims/archiver/ArchiverExports.h"
#include "shims/archiver/ShimCommandLine.h"

#include <gtest/gtest.h>

namespace {

using arcshim::Dialect;
using arcshim::NamePattern;
using arcshim::Operation;
using arcshim::ParsedCommand;

// One command line, the dialect it is read in, and every field ParseCommandLine is expected to
// fill in; names pairs each expected pattern's kind with its text, in the order the line gives
// them.
struct Case {
    const char* what;
    Dialect dialect;
    const char16_t* line;
    int result;
    Operation operation;
    const char16_t* archive;
    const char16_t* folder;
    std::vector<std::pair<NamePattern::Kind, const char16_t*>> names;
    bool overwrite;
};

TEST(ShimCommandLine, LinesOfTheProgramParse)
{
    // One-letter aliases keep each table row on as few lines as possible.
    const auto E = Operation::Extract;
    const auto P = Operation::Pack;
    const auto S = Operation::SelfExtracting;
    const auto X = NamePattern::Exact;
    const auto F = NamePattern::Folder;
    const auto All = NamePattern::All;
    const Case cases[] = {
        {"lha file", Dialect::Lha, u"e \"-gb/a/x.lzh\" -+1x1a1p1y1c1 \"/t/\" \"-gbd/e.txt\"", 0, E, u"/a/x.lzh", u"/t/",
         {{X, u"d/e.txt"}}, true},
        {"lha folder keep", Dialect::Lha, u"e \"-gb/a/x.lzh\" -+1x1r2a2 -jyc \"/t/\" \"-gbd/*\"", 0, E, u"/a/x.lzh",
         u"/t/", {{F, u"d"}}, false},
        {"lha all", Dialect::Lha, u"e \"-gb/a/x.lzh\" -+1x1a1c1 -jyc \"/t/\" *", 0, E, u"/a/x.lzh", u"/t/", {{All, u""}},
         false},
        {"lha pack", Dialect::Lha, u"a -jm2 \"-gb/o/x.lzh\" -+1x1r2a2 \"/b/\" \"-gbf\"", 0, P, u"/o/x.lzh", u"/b/",
         {{X, u"f"}}, false},
        {"lha sfx", Dialect::Lha, u"s -gw3 -gu1 \"/o/x.lzh\" \"/o/\"", 0, S, u"/o/x.lzh", u"/o/", {}, false},
        {"7z file", Dialect::SevenZip, u"x -r0 -aoa -y \"/a/x.7z\" \"/t/\" \"a\\\"b\"", 0, E, u"/a/x.7z", u"/t/",
         {{X, u"a\"b"}}, true},
        {"7z all", Dialect::SevenZip, u"x \"/a/x.7z\" \"/t/\" *", 0, E, u"/a/x.7z", u"/t/", {{All, u""}}, false},
        {"7z pack", Dialect::SevenZip, u"a -tzip -mx=5 -p -mem=AES256 -r0 \"/o/x.zip\" \"/b/\" \"-rf/*\" \"f\"", 0, P,
         u"/o/x.zip", u"/b/", {{F, u"-rf"}, {X, u"f"}}, false},
        {"7z pack empty list", Dialect::SevenZip, u"a -t7z -r0 \"/o/x.7z\" \"/b/\" ", 0, P, u"/o/x.7z", u"/b/", {}, false},
        {"unzip", Dialect::UnZip, u"-x -o \"/a/x.zip\" \"/t/\" \"a/b/*\"", 0, E, u"/a/x.zip", u"/t/", {{F, u"a/b"}}, true},
        {"zip32j pack", Dialect::Zip32J, u"-r -S -6 -S -P \"\" \"/o/x.zip\" \"/b/\" \"f\"", 0, P, u"/o/x.zip", u"/b/",
         {{X, u"f"}}, false},
        {"zip32j sfx", Dialect::Zip32J, u"--sfx=my.sfx \"/o/x.zip\"", 0, S, u"/o/x.zip", u"", {}, false},
        {"tar pack", Dialect::Tar, u"-c -z6 \"/o/x.tgz\" \"/b/\" \"f\"", 0, P, u"/o/x.tgz", u"/b/", {{X, u"f"}}, false},
        {"tar pack no options", Dialect::Tar, u"-c  \"/o/x.tar\" \"/b/\" \"f\"", 0, P, u"/o/x.tar", u"/b/", {{X, u"f"}},
         false},
        {"cab extract", Dialect::Cab, u"-x -r -o \"/a/x.cab\" \"/t/\" \"f\"", 0, E, u"/a/x.cab", u"/t/", {{X, u"f"}}, true},
        {"cab sfx", Dialect::Cab, u"-f \"/o/x.cab\" \"/o/\"", 0, S, u"/o/x.cab", u"/o/", {}, false},
        {"rar folder", Dialect::Unrar, u"-x -r -s -o -y \"/a/x.rar\" \"/t/\" \"d/*\"", 0, E, u"/a/x.rar", u"/t/",
         {{F, u"d"}}, true},
    };
    // The result is asserted first so the other fields are checked only for a line that parsed;
    // the names count is asserted before the loop so cmd.names[i] stays in range.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParsedCommand cmd;
        ASSERT_EQ(arcshim::ParseCommandLine(c.dialect, c.line, cmd), c.result);
        EXPECT_EQ(cmd.operation, c.operation);
        EXPECT_EQ(cmd.archive, std::u16string(c.archive));
        EXPECT_EQ(cmd.folder, std::u16string(c.folder));
        EXPECT_EQ(cmd.overwrite, c.overwrite);
        ASSERT_EQ(cmd.names.size(), c.names.size());
        for (size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(cmd.names[i].kind, c.names[i].first);
            EXPECT_EQ(cmd.names[i].text, std::u16string(c.names[i].second));
        }
    }
}

TEST(ShimCommandLine, SwitchesCarryTheirValues)
{
    ParsedCommand cmd;
    // The quoted password keeps its inner space and loses its quotes; "-tzip" and "-mx=9" carry
    // their values with no separator or with "=".
    ASSERT_EQ(arcshim::ParseCommandLine(Dialect::SevenZip, u"a -tzip -mx=9 -p\"pass word\" -mem=AES128 \"/o\" \"/b\"", cmd), 0);
    EXPECT_EQ(cmd.format, u"zip");
    EXPECT_EQ(cmd.level, 9);
    EXPECT_TRUE(cmd.hasPassword);
    EXPECT_EQ(cmd.password, u"pass word");
    EXPECT_EQ(cmd.encryption, u"AES128");
    // The same cmd is reused, and only the field this line sets is checked: the tar switch -J
    // gives compression "xz".
    ASSERT_EQ(arcshim::ParseCommandLine(Dialect::Tar, u"-c -J \"/o\" \"/b\"", cmd), 0);
    EXPECT_EQ(cmd.compression, u"xz");
    // A value can follow a switch directly: "-sfx7z.sfx" marks the command self-extracting.
    ASSERT_EQ(arcshim::ParseCommandLine(Dialect::SevenZip, u"a -sfx7z.sfx -t7z -r0 \"/o\" \"/b\"", cmd), 0);
    EXPECT_TRUE(cmd.selfExtracting);
}

// Every line here must be refused as a whole with kArcErrCommand, never half read; the trailing
// notes give the rule each one breaks.
TEST(ShimCommandLine, AnythingElseIsRefused)
{
    const std::pair<Dialect, const char16_t*> cases[] = {
        {Dialect::SevenZip, u""},
        {Dialect::SevenZip, u"d \"/a/x.7z\" \"/t/\""},          // no delete command
        {Dialect::SevenZip, u"x -o/etc \"/a/x.7z\" \"/t/\""},   // unknown switch
        {Dialect::SevenZip, u"x \"/a/x.7z\""},                  // no destination
        {Dialect::SevenZip, u"x /a/x.7z /t/"},                  // names must be quoted
        {Dialect::SevenZip, u"\"x\" \"/a/x.7z\" \"/t/\""},      // a quoted verb is a name
        {Dialect::SevenZip, u"x * \"/t/\""},                    // the mask is no archive
        {Dialect::Lha, u"d \"-gb/a\" \"/t/\""},
        {Dialect::Lha, u"e \"-gb/a\" -+1q1 \"/t/\""},
        {Dialect::Lha, u"e \"-gb/a\" -jm9 \"/t/\""},
        {Dialect::UnZip, u"\"/a/x.zip\" \"/t/\""},              // no operation
        {Dialect::UnZip, u"-x -c \"/a/x.zip\" \"/t/\""},
        {Dialect::Tar, u"-x -c \"/a\" \"/t/\""},                // two operations
        {Dialect::Zip32J, u"-r -P \"/o/x.zip\""},               // the password eats the archive
        {Dialect::Zip32J, u"-r -S -6 -P"},
        {Dialect::Cab, u"-x -mz:99x \"/a\" \"/t/\""},
        {Dialect::Unrar, u"-x -p \"/a\" \"/t/\""},
    };
    for (const auto& [dialect, line] : cases) {
        ParsedCommand cmd;
        // The failing line is narrowed one UTF-16 unit per char for the message, which keeps these
        // ASCII-only lines readable.
        EXPECT_EQ(arcshim::ParseCommandLine(dialect, line, cmd), kArcErrCommand)
            << std::string(std::u16string(line).begin(), std::u16string(line).end());
    }
}

} // namespace
