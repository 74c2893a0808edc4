// Listing through wildcard masks matched as regular expressions.
#include "FakeArchiver.h"

#include <gtest/gtest.h>

namespace {

// Each case pairs a mask with the exact pattern expected. The result is wrapped in ^ and $, and
// any run of * becomes one .*. Dot, ?, brackets, dash, caret, plus, dollar and backslash are
// escaped, so a ? matches only itself. Parentheses, bar and braces pass through unescaped, so a
// mask can still hold a group or a count.
TEST(ArchiverMasks, WildcardBecomesAnchoredPattern)
{
    // For example, "a***b*" gives ^a.*b.*$ because its three stars collapse into one .*, and the
    // empty mask gives ^$, which matches only an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"*.txt", "^.*\\.txt$"},
        {"a***b*", "^a.*b.*$"},
        {".**", "^\\..*$"},
        {"a?b", "^a\\?b$"},
        {"[x]-^+$", "^\\[x\\]\\-\\^\\+\\$$"},
        {"a\\b", "^a\\\\b$"},
        {"(a|b){2}", "^(a|b){2}$"},
        {"", "^$"},
    };
    // Streaming the mask names the failing row, since the loop shares one test.
    for (const auto& [mask, pattern] : cases)
        EXPECT_EQ(TArchiver::WildcardToRegex(QString::fromUtf8(mask)), QString::fromUtf8(pattern)) << mask;
}

TEST(ArchiverMasks, MasksFilterTheWholePath)
{
    // The entries cover a case variant, a nested path, a literal ?, a name holding a comma and
    // space, and a bare "d" that prefixes the nested path.
    const QStringList entries{QStringLiteral("a.TXT"), QStringLiteral("d/e/f.txt"), QStringLiteral("x?y"),
                              QStringLiteral("xzy"), QStringLiteral("my file, one"), QStringLiteral("b.txt"),
                              QStringLiteral("d")};
    struct Case {
        const char* masks;
        QStringList expected;
    };
    const Case cases[] = {
        {"*", entries},
        {"*.txt", {QStringLiteral("d/e/f.txt"), QStringLiteral("b.txt")}},
        {"*.TXT", {QStringLiteral("a.TXT")}},
        {"x?y", {QStringLiteral("x?y")}},
        {"\"my file, one\"", {QStringLiteral("my file, one")}},
        {"my file, one", {}},
        {"d, x?y , b.txt", {QStringLiteral("x?y"), QStringLiteral("b.txt"), QStringLiteral("d")}},
        {"d/*", {QStringLiteral("d/e/f.txt")}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.masks);
        FakeArchiver fake;
        fake.entries = entries;
        EXPECT_EQ(fake.ListMasks(QString::fromUtf8(c.masks)), c.expected);
        // In every case the fake records only "*" as the wildcard it was asked for, so the masks
        // filter the listed names on this side.
        EXPECT_EQ(fake.wildcards, QStringList{QStringLiteral("*")});
    }
}

// The folder in front of the masks is a name, never a pattern; the masks
// after it keep their meaning.
TEST(ArchiverMasks, FolderBeforeTheMasksIsMatchedAsWritten)
{
    struct Case {
        const char* folder;
        const char* masks;
        QStringList entries;
        QStringList expected;
    };
    // Only the folder is escaped. "foo (1)/" rejects "foo 1/a", which the group would have
    // matched, and still reaches the deeper "foo (1)/b/c". With no folder, the mask "(a|b)" stays
    // a group, matching a and b but not the literal name.
    const Case cases[] = {
        {"foo (1)/", "*", {"foo (1)/a", "foo 1/a", "foo (1)x/a", "foo (1)/b/c"}, {"foo (1)/a", "foo (1)/b/c"}},
        {"a{2}/", "*", {"aa/x", "a{2}/x"}, {"a{2}/x"}},
        {"x|y/", "*.txt", {"x|y/a.txt", "x|y/a.dat", "x", "y/a.txt"}, {"x|y/a.txt"}},
        {"a*b/", "*", {"a*b/x", "axxb/x"}, {"a*b/x"}},
        {"(/", "*", {"(/x", "/x"}, {"(/x"}},
        {"d\\e/", "*", {"d\\e/x", "de/x"}, {"d\\e/x"}},
        {"", "(a|b)", {"a", "b", "(a|b)"}, {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        FakeArchiver fake;
        fake.entries = c.entries;
        QStringList listed;
        // GetFileName writes a zero-terminated UTF-16 name into this 1024-unit buffer, and
        // fromUtf16 reads it up to the terminator.
        std::vector<char16_t> buffer(1024);
        // A result of 0 means an entry was found, and any other value ends the walk.
        for (int rc = fake.FindFirstMasksIn(QString::fromUtf8(c.folder), QString::fromUtf8(c.masks)); rc == 0;
             rc = fake.FindNextMasks()) {
            fake.GetFileName(buffer.data(), 1024);
            listed.append(QString::fromUtf16(buffer.data()));
        }
        EXPECT_EQ(listed, c.expected);
    }
}

TEST(ArchiverMasks, EmptyListWalksToTheEndAndASecondCallReplacesTheMasks)
{
    FakeArchiver fake;
    fake.entries = {QStringLiteral("a"), QStringLiteral("b")};
    // With an empty list nothing matches, so the search returns -1 and leaves the cursor past both
    // entries.
    EXPECT_EQ(fake.FindFirstMasks(QString()), -1);
    EXPECT_EQ(fake.cursor, 2);
    // Each ListMasks call starts a new walk with only its own mask, so the earlier masks are
    // replaced, not added to.
    EXPECT_EQ(fake.ListMasks(QStringLiteral("a")), QStringList{QStringLiteral("a")});
    EXPECT_EQ(fake.ListMasks(QStringLiteral("b")), QStringList{QStringLiteral("b")});
}

TEST(ArchiverMasks, BrokenPatternThrowsBeforeTheWalk)
{
    FakeArchiver fake;
    fake.entries = {QStringLiteral("a")};
    // An unbalanced "(" passes through unescaped and cannot compile. It throws before any wildcard
    // is recorded, so the library is never asked to list.
    EXPECT_THROW(fake.FindFirstMasks(QStringLiteral("(")), std::exception);
    EXPECT_TRUE(fake.wildcards.isEmpty());
}

} // namespace
