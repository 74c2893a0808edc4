// The workers that only read: folder sizes, name search and file hashes,
// with their result-log texts, the search result handed to the main window,
// failures and stops.
#include "ResultFixture.h"
#include "UnlistableFolder.h"
#include "commands/FileCalcDir.h"
#include "commands/FileHash.h"
#include "commands/FileSearch.h"
#include "platform/Exception.h"
#include "platform/ProgramFolder.h"
#include "tests/platform/FifoTrap.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace tree;

namespace {

// One row of the folder-size table, built the way the format states it.
QString Row(const char* name, unsigned long long files, unsigned long long dirs, const char* size,
            unsigned long long bytes)
{
    // Widths as in the table: name left-aligned in at least 20 columns, counts right-aligned in
    // 10. %-20s only pads, so a longer name widens its row rather than being cut.
    char buf[256];
    std::snprintf(buf, sizeof buf, "%-20s  %10llu  %10llu  %s (%llu)", name, files, dirs, size, bytes);
    return QString::fromUtf8(buf);
}

// Built with the same widths as Row, so the header lines up with the rows.
const QString kHeader = [] {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%-20s  %10s  %10s  %s (%s)", "Name", "Files", "Dirs", "Size", "byte");
    return QString::fromUtf8(buf);
}();
const QString kRule = QString(67, u'-');

// Taken by value and returned sorted, so hits are compared regardless of walk order.
QStringList Sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

using CalcDirTest = ResultTest;
using SearchTest = ResultTest;
using HashTest = ResultTest;

} // namespace

TEST_F(CalcDirTest, TableHasARowPerFolderTheSelectedEntriesAndTheTotal)
{
    Dir(P("src"));
    File(P("src/a"), "abc");
    Dir(P("src/sub"));
    File(P("src/sub/b"), "12345");
    Dir(P("src/sub/deep"));
    File(P("src/sub/deep/c"), std::string(2000, 'x'));
    File(P("f"), "0123456789");
    Dir(P("a_folder_name_longer_than_twenty"));

    // Two folders and one file are selected; f counts in the "[Current]" row, together with the
    // selected folders as its 2 dirs.
    TFileCalcDir worker({P("src"), P("f"), P("a_folder_name_longer_than_twenty")});
    Run(worker);

    EXPECT_TRUE(worker.Succeeded);
    // One line a row, a blank line before the table.
    EXPECT_EQ(results.Entries(), (QStringList{QString(), kHeader, kRule, Row("src", 3, 2, "1.960K", 2008),
                                              Row("a_folder_name_longer_than_twenty", 0, 0, "0", 0),
                                              Row("[Current]", 1, 2, "10", 10), kRule, Row("Total", 4, 4, "1.970K", 2018)}));
    OperationProgress progress;
    worker.GetProgress(progress);
    // 4 folders are entered: src, sub, deep and the long-named one; all 4 are also left.
    EXPECT_EQ(progress.TotalSize, 4u); // folders entered
    EXPECT_EQ(progress.DoneSize, 4u);  // folders left
}

TEST_F(CalcDirTest, EmptySelectionGivesZeroRows)
{
    TFileCalcDir worker({});
    Run(worker);
    // An empty selection still writes the full table, with zero in every row.
    EXPECT_EQ(results.Entries(), (QStringList{QString(), kHeader, kRule, Row("[Current]", 0, 0, "0", 0), kRule,
                                              Row("Total", 0, 0, "0", 0)}));
}

TEST_F(CalcDirTest, MissingFolderFailsButTheFinishedRowsAreReported)
{
    Dir(P("one"));
    File(P("one/x"), "xx");
    TFileCalcDir worker({P("one"), P("gone")});
    Run(worker);

    EXPECT_FALSE(worker.Succeeded);
    EXPECT_TRUE(Logged("CalcDir 中止"));
    const QStringList entries = results.Entries();
    // The row finished before the missing folder is still written.
    EXPECT_TRUE(entries.contains(Row("one", 1, 0, "2", 2)));
    // What was counted is not all there was: the rows that miss the rest are
    // marked, and a line under the table says why.
    ASSERT_GE(entries.size(), 4);
    // "[Current]" counts "one" as its single dir, with "gone" left out; it and the Total are
    // marked with " *", and the last line, below the table, says the counts are partial because of
    // a failure.
    EXPECT_EQ(entries.mid(entries.size() - 4),
              (QStringList{Row("[Current]", 0, 1, "0", 0) + " *", kRule, Row("Total", 1, 1, "2", 2) + " *",
                           "* 失敗したため、途中までの数です"}));
}

// A folder inside that cannot be listed leaves its folder's row and the
// total short: both are marked, and the folder is named under the table.
TEST_F(CalcDirTest, AFolderThatCannotBeListedMarksTheRowsThatMissIt)
{
    Dir(P("T"));
    File(P("T/a"), "12345");
    Dir(P("T/locked"));
    File(P("T/locked/inner"), std::string(100, 'x'));
    Dir(P("T/sub"));
    File(P("T/sub/b"), "1234567890");
    Dir(P("U"));
    File(P("U/c"), "123");
    {
        // The worker runs inside this block, while locked is in force.
        UnlistableFolder locked(P("T/locked"), 0644);
        UNLISTABLE_OR_SKIP(locked);
        TFileCalcDir worker({P("T"), P("U")});
        Run(worker);
        EXPECT_FALSE(worker.Succeeded);
    }
    // T counts a and sub/b (15 bytes) and both subfolders, but nothing in locked, so its row and
    // the Total carry " *"; U is complete and unmarked. Total: 3 files, 18 bytes, 4 dirs.
    EXPECT_EQ(results.Entries(),
              (QStringList{QString(), kHeader, kRule, Row("T", 2, 2, "15", 15) + " *", Row("U", 1, 0, "3", 3),
                           Row("[Current]", 0, 2, "0", 0), kRule, Row("Total", 3, 4, "18", 18) + " *",
                           "* 読めなかったフォルダ (中身は数えていません): " + P("T/locked")}));
}

TEST_F(CalcDirTest, AFolderNameWithALineBreakStaysInItsRow)
{
    Dir(P("x\r\nTotal"));
    TFileCalcDir worker({P("x\r\nTotal")});
    Run(worker);

    const QStringList entries = results.Entries();
    // Seven lines: blank, header, rule, the folder row, "[Current]", rule and Total; the line
    // break in the name adds none.
    EXPECT_EQ(entries.size(), 7) << entries.join(u'|').toStdString();
    ASSERT_EQ(entries.filter(QStringLiteral("Total")).size(), 2) << entries.join(u'|').toStdString();
    // The name's CR and LF are written as the escapes \r and \n, so exactly two lines contain
    // "Total" and the first is the folder's.
    EXPECT_TRUE(entries.filter(QStringLiteral("Total")).first().startsWith(QStringLiteral("x\\r\\nTotal ")));
}

// A "%1" in a folder's name is text, not a place for a column.
TEST_F(CalcDirTest, PercentSignsInAFolderNameStayInItsRow)
{
    // Names full of % sequences; each must come out exactly as named, with nothing replaced by a
    // column.
    const char* names[] = {"C%2B%2B", "%1%2%3%4%5", "50% off %"};
    QStringList sources;
    for (const char* name : names) {
        Dir(P(name));
        File(P(name) + "/f", "abc");
        sources << P(name);
    }
    TFileCalcDir worker(sources);
    Run(worker);

    EXPECT_EQ(results.Entries(), (QStringList{QString(), kHeader, kRule, Row("C%2B%2B", 1, 0, "3", 3),
                                              Row("%1%2%3%4%5", 1, 0, "3", 3), Row("50% off %", 1, 0, "3", 3),
                                              Row("[Current]", 0, 3, "0", 0), kRule, Row("Total", 3, 3, "9", 9)}));
}

// The table is one report: a buffer limit below its length clears what was
// waiting before it, never its header or first rows.
TEST_F(CalcDirTest, ALongTableReachesTheResultPageWhole)
{
    // A limit of 5 lines, already filled by the five lines below.
    results.Sink().BufferLineMax = 5;
    for (int i = 0; i < 5; ++i)
        results.Sink().Info(QStringLiteral("waiting"));
    QStringList sources, rows;
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("d%1").arg(i, 2, 10, QLatin1Char('0'));
        Dir(P(name));
        sources << P(name);
        rows << Row(name.toUtf8().constData(), 0, 0, "0", 0);
    }
    TFileCalcDir worker(sources);
    Run(worker);

    EXPECT_TRUE(worker.Succeeded);
    const QStringList table = QStringList{QString(), kHeader, kRule} + rows +
                              QStringList{Row("[Current]", 0, 12, "0", 0), kRule, Row("Total", 0, 12, "0", 0)};
    // The waiting lines are cleared once, with the notice first; the 18-line table then follows
    // whole, though it is longer than the limit.
    EXPECT_EQ(results.Entries(), QStringList{QStringLiteral("ログバッファがいっぱいのためログをクリアしました。")} + table);
}

TEST_F(CalcDirTest, StoppedWalkWritesNoReport)
{
    Dir(P("one"));
    TFileCalcDir worker({P("one")});
    // The stop is set before Run, so the start line is logged but the walk stops and writes no
    // table.
    worker.CancelEvent.Set();
    Run(worker);

    EXPECT_FALSE(worker.Succeeded);
    EXPECT_TRUE(results.Entries().isEmpty());
    EXPECT_EQ(LinesStartingWith("CalcDir 中止").size(), 1);
    EXPECT_FALSE(LinesStartingWith("CalcDir 開始").isEmpty());
}

namespace {

struct SearchCase {
    const char* name;
    FindCriteria criteria;
    // Listed relative to the temporary folder; the test turns them into full paths with P.
    QStringList hits; // relative to the temporary folder
};

// Criteria with only file filters set; folder filters stay at their defaults.
FindCriteria Files(const QString& pattern, const QString& exclude = QString(), bool regex = false)
{
    FindCriteria c;
    c.FilePattern = pattern;
    c.ExcFilePattern = exclude;
    c.FileRegexp = regex;
    return c;
}

} // namespace

TEST_F(SearchTest, HitsFollowTheNameFilters)
{
    Dir(P("r"));
    File(P("r/x.txt"));
    File(P("r/abc.txt"));
    File(P("r/xabc"));
    File(P("r/A.LOG"));
    Dir(P("r/docs"));
    File(P("r/docs/y.txt"));
    Dir(P("r/skip"));
    File(P("r/skip/z.txt"));
    Dir(P("r/m.txt"));
    File(P("r/m.txt/q.txt"));

    FindCriteria noSkip = Files("*.txt");
    // Folders named "skip" are not entered.
    noSkip.ExcDirPattern = "skip";
    FindCriteria onlyDocs = Files("*");
    // Only folders matching "docs" are searched; the source r itself does not match, so nothing is
    // found.
    onlyDocs.DirPattern = "docs";

    // In the wildcard case, abc.txt is excluded by "a*" and the folder m.txt is a hit by its own
    // name. A regex must match the whole name, so "abc" matches neither xabc nor abc.txt. With
    // "*", the source folder r is itself a hit.
    const std::vector<SearchCase> cases = {
        {"wildcard with exclusion", Files("*.txt", "a*"),
         {"r/docs/y.txt", "r/m.txt", "r/m.txt/q.txt", "r/skip/z.txt", "r/x.txt"}},
        {"whole name must match", Files("abc", QString(), true), {}},
        {"regex ignoring case", Files("a\\.log", QString(), true), {"r/A.LOG"}},
        {"excluded folder not entered", noSkip, {"r/abc.txt", "r/docs/y.txt", "r/m.txt", "r/m.txt/q.txt", "r/x.txt"}},
        {"folder pattern the source does not pass", onlyDocs, {}},
        {"everything", Files("*"),
         {"r", "r/A.LOG", "r/abc.txt", "r/docs", "r/docs/y.txt", "r/m.txt", "r/m.txt/q.txt", "r/skip",
          "r/skip/z.txt", "r/x.txt", "r/xabc"}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, since the window's results are kept across cases.
        window.Results.clear();
        TFileSearch worker({P("r")}, &c.criteria);
        Run(worker);
        EXPECT_TRUE(worker.Succeeded);
        QStringList expected;
        for (const QString& h : c.hits)
            expected << P(h);
        // A search with no hits hands nothing to the window.
        if (expected.isEmpty()) {
            EXPECT_TRUE(window.Results.empty());
            continue;
        }
        // Each search with hits hands over exactly one result.
        ASSERT_EQ(window.Results.size(), 1u);
        EXPECT_EQ(Sorted(window.Results[0].Hits), Sorted(expected));
    }
}

TEST_F(SearchTest, CountGoesToBothLogsAndTheTitleToTheWindow)
{
    Dir(P("r"));
    File(P("r/x.txt"));
    File(P("r/a.txt"));
    const FindCriteria c = Files("*.txt", "a*");
    TFileSearch worker({P("r")}, &c);
    Run(worker);

    EXPECT_TRUE(Logged("1 Hit"));
    // The result log gets the hit paths followed by the count line.
    EXPECT_EQ(results.Entries(), QStringList({P("r/x.txt"), "1 Hit"}));
    ASSERT_EQ(window.Results.size(), 1u);
    // The title shows the pattern with the exclusion in parentheses.
    EXPECT_EQ(window.Results[0].Caption, "検索結果:*.txt(除外=a*)");
    EXPECT_EQ(window.Results[0].Hits, QStringList{P("r/x.txt")});
    OperationProgress progress;
    worker.GetProgress(progress);
    EXPECT_EQ(progress.StatusText, "*.txt(除外=a*) [1 Hit]");
}

// The pattern is the user's text: a "%1" in it is shown as typed, in the
// status line and the window's title alike.
TEST_F(SearchTest, ThePatternIsShownAsTypedWithItsPercentSigns)
{
    Dir(P("r"));
    File(P("r/a%1.txt"));
    // "a%1*" matches the file a%1.txt as a wildcard; the % sequence must reach the title and
    // status untouched.
    const FindCriteria c = Files("a%1*");
    TFileSearch worker({P("r")}, &c);
    Run(worker);

    ASSERT_EQ(window.Results.size(), 1u);
    EXPECT_EQ(window.Results[0].Caption, "検索結果:a%1*");
    OperationProgress progress;
    worker.GetProgress(progress);
    EXPECT_EQ(progress.StatusText, "a%1* [1 Hit]");
}

TEST_F(SearchTest, NoHitLogsZeroAndOpensNoWindow)
{
    Dir(P("r"));
    const FindCriteria c = Files("*.none");
    TFileSearch worker({P("r")}, &c);
    Run(worker);
    EXPECT_TRUE(Logged("0 Hit"));
    EXPECT_EQ(results.Entries(), QStringList({"0 Hit"}));
    EXPECT_TRUE(window.Results.empty());
}

TEST_F(SearchTest, BadPatternFailsWithoutCountLines)
{
    Dir(P("r"));
    // A lone "(" is not a valid regular expression.
    const FindCriteria c = Files("(", QString(), true);
    TFileSearch worker({P("r")}, &c);
    Run(worker);
    EXPECT_FALSE(worker.Succeeded);
    EXPECT_TRUE(Logged("SearchFile 中止"));
    // The failed search writes no count line to the result log.
    EXPECT_TRUE(results.Entries().isEmpty());
}

TEST_F(SearchTest, HitsBeforeAMissingSourceAreStillReported)
{
    Dir(P("r"));
    File(P("r/x.txt"));
    const FindCriteria c = Files("*.txt");
    // The missing source comes after r, so r's hit is found before the failure and is still handed
    // over.
    TFileSearch worker({P("r"), P("gone")}, &c);
    Run(worker);
    EXPECT_FALSE(worker.Succeeded);
    ASSERT_EQ(window.Results.size(), 1u);
    EXPECT_EQ(window.Results[0].Hits, QStringList{P("r/x.txt")});
}

TEST_F(SearchTest, StoppedSearchStillHandsOverItsHits)
{
    Dir(P("r"));
    File(P("r/x.txt"));
    File(P("r/y.txt"));
    const FindCriteria c = Files("*.txt");
    // No sources: the worker's own walk is replaced by the thread below.
    TFileSearch worker({}, &c);
    // The walk as the worker runs it, stopped between the two files.
    std::thread walk([&] {
        // The walker runs off the test thread, as inside the worker.
        TDirSearchFile walker(&worker, &worker.Criteria);
        walker.WalkList({P("r/x.txt")});
        // The stop comes after x.txt is collected, so the next walk throws.
        worker.CancelEvent.Set();
        EXPECT_THROW(walker.WalkList({P("r/y.txt")}), Exception);
        // Finish runs after the thrown walk and still reports the one hit.
        walker.Finish();
    });
    walk.join();
    // Delivers the events posted to this thread, so what the walk posted reaches the logs and the
    // window before the checks.
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(results.Entries(), QStringList({P("r/x.txt"), "1 Hit"}));
    ASSERT_EQ(window.Results.size(), 1u);
    EXPECT_EQ(window.Results[0].Hits, QStringList{P("r/x.txt")});
}

namespace {

// The standard SHA-256 and MD5 digests of the three bytes "abc".
const char* kSha256Abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const char* kMd5Abc = "900150983cd24fb0d6963f7d28e17f72";

} // namespace

TEST_F(HashTest, LinesCarryTheComparisonByPosition)
{
    File(P("a"), "abc");
    File(P("b"), "abc");
    File(P("c"), "abc");
    // Expected values match files by position: the first, upper-case with blanks around it, gives
    // OK; "0000" gives NG; c has no expected value and gets no verify text.
    TFileHash worker("SHA-256", {P("a"), P("b"), P("c")},
                     {QStringLiteral("  ") + QString(kSha256Abc).toUpper() + "\t", "0000"});
    Run(worker);

    EXPECT_TRUE(worker.Succeeded);
    EXPECT_EQ(results.Entries(), QStringList({QStringLiteral("SHA-256 (a) = ") + kSha256Abc + " Verify : OK",
                                              QStringLiteral("SHA-256 (b) = ") + kSha256Abc + " Verify : NG",
                                              QStringLiteral("SHA-256 (c) = ") + kSha256Abc}));
}

// An expected value pasted from elsewhere brings blanks and control
// characters at its ends; only what lies between them is compared.
TEST(HashVerify, ControlCharactersAtTheEndsOfTheExpectedValueAreIgnored)
{
    const QString digest = QString::fromLatin1(kMd5Abc);
    // The ends hold CR, tab, ESC, DEL, C0 codes, space and U+0085, all stripped. A tab inside the
    // value or an extra digit makes it NG, and a value of only control characters counts as none,
    // giving an empty suffix.
    const std::pair<QString, const char*> cases[] = {
        {digest + QStringLiteral("\r"), " Verify : OK"},
        {QStringLiteral("\t") + digest.toUpper() + QStringLiteral("\r\n"), " Verify : OK"},
        {QStringLiteral("\x1b") + digest + QStringLiteral("\x7f"), " Verify : OK"},
        {QStringLiteral("\x01\x02 ") + digest + QStringLiteral("\x1f\x85"), " Verify : OK"},
        {digest.left(8) + QStringLiteral("\t") + digest.mid(8), " Verify : NG"}, // inside: part of the value
        {digest + QStringLiteral("0"), " Verify : NG"},
        {QStringLiteral("\x1b\r\t "), ""},
    };
    for (const auto& [expected, suffix] : cases)
        EXPECT_EQ(TFileHash::VerifySuffix(digest, expected), QString::fromLatin1(suffix)) << expected.toStdString();
}

TEST_F(HashTest, UnreadableFileIsCountedAsAFailureAndTheRestAreHashed)
{
    File(P("a"), "abc");
    Dir(P("folder"));
    File(P("c"), "abc");
    // A missing file and a folder each fail on their own; a and c are still hashed.
    TFileHash worker("MD5", {P("a"), P("missing"), P("folder"), P("c")}, {});
    Run(worker);

    EXPECT_FALSE(worker.Succeeded);
    EXPECT_EQ(results.Entries(), QStringList({QStringLiteral("MD5 (a) = ") + kMd5Abc,
                                              QStringLiteral("MD5 (c) = ") + kMd5Abc}));
    EXPECT_EQ(LinesStartingWith("Error:" + P("missing") + " 失敗: ").size(), 1);
    EXPECT_EQ(LinesStartingWith("Error:" + P("folder") + " 失敗: ").size(), 1);
    EXPECT_EQ(worker.Log->FailCount, 2u);
    OperationProgress progress;
    worker.GetProgress(progress);
    // All four entries count as done, failed ones included.
    EXPECT_EQ(progress.DoneSize, 4u);
    EXPECT_EQ(progress.TotalSize, 4u);
}

TEST_F(HashTest, FifoIsRefusedAtOnceAsASpecialFileAndTheRestAreHashed)
{
    FifoTrap trap(N(P("pipe")));
    ASSERT_TRUE(trap.Made());
    // One with a program waiting to write into it, which the refusal must
    // not let go.
    FifoWithWriter writer(N(P("written")));
    // The writer must still be waiting after the run.
    ASSERT_TRUE(writer.Made());
    File(P("c"), "abc");
    TFileHash worker("MD5", {P("pipe"), P("written"), P("c")}, {});
    const auto start = std::chrono::steady_clock::now();
    Run(worker);

    // Two seconds bounds the run: the FIFOs are refused without waiting on them.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(trap.Waited());
    EXPECT_TRUE(writer.StillWaiting());
    EXPECT_FALSE(worker.Succeeded);
    EXPECT_EQ(results.Entries(), QStringList({QStringLiteral("MD5 (c) = ") + kMd5Abc}));
    EXPECT_EQ(LinesStartingWith("Error:" + P("pipe") + " 失敗: " + P("pipe")
                                + ": 特殊ファイル(FIFO・ソケット・デバイス)は読み込みません")
                  .size(),
              1)
        << log.Lines().join('\n').toStdString();
}

TEST_F(HashTest, MissingLibraryOrAlgorithmFailsBeforeAnyFile)
{
    File(P("a"), "abc");
    TFileHash noLibrary("MD5", {P("a")}, {});
    // P("") is the temporary folder itself, which holds no hash library; the error names hash.dll.
    noLibrary.DllFolder = P("");
    Run(noLibrary);
    EXPECT_FALSE(noLibrary.Succeeded);
    const QStringList lines = log.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.contains("hash.dll"); }));

    TFileHash unknown("NO-SUCH", {P("a")}, {});
    Run(unknown);
    EXPECT_FALSE(unknown.Succeeded);
    EXPECT_TRUE(results.Entries().isEmpty());
    // The log is shared, so two lines: one from each failed worker, and neither wrote a result.
    EXPECT_EQ(LinesStartingWith("Hash 中止").size(), 2);
}

TEST_F(HashTest, LibraryWithoutAnExportFailsNamingIt)
{
    // Another of our libraries under the hash library's name: it loads, but
    // has none of the exports.
    File(P("a"), "abc");
    const QString other = platform::ProgramFolder() + "/libvesk2testdll.so";
    // The copy loads as a library but lacks the hash exports; the error names GetHashCount.
    ASSERT_TRUE(QFile::copy(other, P("libhash.so")));
    TFileHash worker("MD5", {P("a")}, {});
    worker.DllFolder = root;
    Run(worker);
    EXPECT_FALSE(worker.Succeeded);
    EXPECT_TRUE(results.Entries().isEmpty());
    const QStringList lines = log.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.contains("GetHashCount"); }));
}

TEST_F(HashTest, StopBeforeTheFirstFileHashesNothing)
{
    File(P("a"), "abc");
    TFileHash worker("MD5", {P("a")}, {});
    // Stopped before Run, so no file is hashed.
    worker.CancelEvent.Set();
    Run(worker);
    EXPECT_FALSE(worker.Succeeded);
    EXPECT_TRUE(results.Entries().isEmpty());
    EXPECT_TRUE(Logged("Hash 中止"));
}

TEST(HashDialogStart, EveryLibrarySizeStartsOnAnAlgorithmItHas)
{
    // 0 algorithms gives -1, none to pick; 1 and 2 give index 0; 3 and 8 give index 2. Every index
    // is below its count.
    const std::pair<int, int> cases[] = {{0, -1}, {1, 0}, {2, 0}, {3, 2}, {8, 2}};
    for (const auto& [count, index] : cases)
        EXPECT_EQ(DefaultHashTypeIndex(count), index) << count << " algorithms";
}
