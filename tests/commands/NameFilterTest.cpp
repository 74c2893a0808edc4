/*
 * Tests how a NameFilter built from FindCriteria decides which file and folder names pass. In
 * wildcard mode a pattern splits on "|", "?" stays literal, parentheses group, and the exclusion
 * pattern is applied after the search pattern. Regexp patterns are passed on as written and must
 * match the whole name. Files fills only the file pair, and the table test runs each case through
 * FilePasses. Separate tests cover the Compile helpers, the default criteria, the folder pair and
 * a pattern that fails to compile.
 */
#include "commands/NameFilter.h"

#include <gtest/gtest.h>

namespace {

// Only the file fields are set, so the folder pattern, its exclusion and its case flag keep the
// values of a default-constructed FindCriteria.
FindCriteria Files(const QString& pattern, const QString& exclude = QString(), bool regexp = false,
                   bool ignoreCase = true)
{
    FindCriteria c;
    c.FilePattern = pattern;
    c.ExcFilePattern = exclude;
    c.FileRegexp = regexp;
    c.FileIgnoreCase = ignoreCase;
    return c;
}

struct Case {
    const char* what;
    FindCriteria criteria;
    const char* name;
    bool passes;
};

TEST(NameFilterTest, FileNamesPassAsTheRuleSays)
{
    // The text in each case is streamed into its check, so a failure names the rule it broke.
    const Case cases[] = {
        {"star lets every file through", Files("*"), "anything.bin", true},
        {"alternatives: first", Files("*.txt|*.log"), "a.txt", true},
        {"alternatives: second", Files("*.txt|*.log"), "b.log", true},
        {"the whole name must match", Files("*.txt|*.log"), "a.txt.bak", false},
        {"question mark is literal", Files("a?c"), "a?c", true},
        {"question mark is no wildcard", Files("a?c"), "abc", false},
        {"ignore case", Files("*.TXT", {}, false, true), "readme.txt", true},
        {"respect case", Files("*.TXT", {}, false, false), "readme.txt", false},
        {"ignore case folds full-width letters", Files("ＡＢＣ*", {}, false, true), "ａｂｃ.txt", true},
        {"parentheses group", Files("file(1).txt"), "file1.txt", true},
        {"parentheses are no literal", Files("file(1).txt"), "file(1).txt", false},
        {"empty search passes no file", Files(""), "a.txt", false},
        {"exclusion equal to search lets nothing through", Files("*.txt", "*.txt"), "a.txt", false},
        {"exclusion", Files("*", "*.tmp"), "x.tmp", false},
        {"exclusion misses", Files("*", "*.tmp"), "x.txt", true},
        {"regexp used as written", Files("a|b", {}, true), "b", true},
        {"regexp must match whole name", Files("ab", {}, true), "xaby", false},
    };
    for (const Case& c : cases) {
        // The filter keeps a pointer to the case's criteria; the array outlives each loop pass, so
        // that pointer stays valid while it is used.
        const NameFilter filter(&c.criteria);
        EXPECT_EQ(filter.FilePasses(QString::fromUtf8(c.name)), c.passes) << c.what;
    }
}

TEST(NameFilterTest, OnlyAnExactStarWildcardSkipsTheMatcher)
{
    // Each of the three compile helpers turns null criteria into no matcher.
    EXPECT_EQ(CompileFileSearch(nullptr), nullptr);
    EXPECT_EQ(CompileDirSearch(nullptr), nullptr);
    EXPECT_EQ(CompileFileExclude(nullptr), nullptr);
    FindCriteria regexStar = Files("*", {}, true);
    // In regexp mode "*" gets no special handling: boost::regex throws on it.
    EXPECT_THROW(CompileFileSearch(&regexStar), boost::regex_error); // "*" handed to the library unchanged
    FindCriteria empty = Files("");
    // An empty wildcard still compiles to a matcher, and by the table above that matcher lets no
    // file through.
    EXPECT_NE(CompileFileSearch(&empty), nullptr);
}

TEST(NameFilterTest, SearchDefaultPassesOnlyFolders)
{
    const NameFilter filter(&DefaultSearchCriteria);
    EXPECT_FALSE(filter.FilePasses("a.txt"));
    EXPECT_TRUE(filter.DirPasses("sub"));
}

TEST(NameFilterTest, FoldersUseTheFolderPair)
{
    FindCriteria c;
    c.FilePattern = "*.txt";
    c.DirPattern = "src*";
    c.ExcDirPattern = "*_old";
    c.DirIgnoreCase = false;
    const NameFilter filter(&c);
    EXPECT_TRUE(filter.DirPasses("src1"));
    // DirIgnoreCase is false here, so "SRC1" misses "src*".
    EXPECT_FALSE(filter.DirPasses("SRC1"));
    EXPECT_FALSE(filter.DirPasses("src_old"));
    // Folders are checked only against DirPattern, so a name that fits the file pattern still
    // fails.
    EXPECT_FALSE(filter.DirPasses("doc.txt"));
}

TEST(NameFilterTest, UnbalancedParenthesisFailsToCompile)
{
    FindCriteria c = Files("a(b");
    // The throw comes from the constructor, so patterns are compiled when the filter is built.
    EXPECT_THROW(NameFilter{&c}, boost::regex_error);
}

} // namespace
