// The FTP search and bulk-modify workers and the backend's search, modify
// and bulk modify, against pyftpdlib; modes and names are read back from
// the server's disk.
#include "FtpWorkerFixture.h"

#include "commands/FileSearch.h"
#include "filelist/core/FileData.h"
#include "ftp/CmdFtp.h"
#include "ftp/FtpModifyAll.h"
#include "ftp/FtpRemoteLookup.h"
#include "foundation/FtpModifyQuestions.h"
#include "foundation/SimpleReplaceRule.h"
#include "ftp/FtpSearch.h"
#include "platform/Exception.h"
#include "platform/NativeName.h"
#include "platform/PathParts.h"

#include <QRegularExpression>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The main window as the workers see it: refresh requests and search
// results.
class Window : public PaneWindow {
public:
    // The caption of each search result event, in arrival order; one search run should add exactly
    // one.
    QStringList Captions;
    QStringList Hits; // of every result, in order

protected:
    // Search results are taken here. Every other event, the refresh requests among them, goes on
    // to PaneWindow, whose Panes list the tests read.
    bool event(QEvent* e) override
    {
        if (e->type() != appevent::SearchResult) return PaneWindow::event(e);
        const auto* r = static_cast<SearchResultEvent*>(e);
        Captions << r->Caption;
        // The hits of every event are appended, so several results in one run would join into one
        // list.
        Hits << r->Hits;
        return true;
    }
};

using Answers = ProgressAnswers;

// Takes a copy and sorts it, so the order in which a walk meets entries does not matter to a
// comparison.
QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

// The rule that fills the first number of a name to two digits.
ModifyAllParams FillFirstNumberToTwoDigits()
{
    // NumericIdx 1 picks the first number in a name and FillCnt 2 is its width: "dir7" becomes
    // "dir07" and "g4.txt" becomes "g04.txt".
    ModifyAllParams r;
    r.Mode = ChgFNameZeroFill;
    r.NumericIdx = 1;
    r.FillCnt = 2;
    return r;
}

class FtpModify : public FtpWorkerTest {
protected:
    void SetUp() override
    {
        FtpWorkerTest::SetUp();
        // The workers post refresh requests and search results to window, where they are recorded
        // for the checks.
        NotifyWindow(window);
    }

    // The mode bits of an entry on the server's disk (links not followed).
    unsigned Mode(const QString& rel) const
    {
        // lstat reads a link's own mode rather than its target's. A missing entry gives
        // 0xFFFFFFFF, which no 12-bit mode equals, so a check against it fails.
        struct stat st {};
        if (::lstat(platform::ToNativeName(server.Local(rel)).c_str(), &st) != 0) return 0xFFFFFFFF;
        // 07777 keeps the nine permission bits plus setuid, setgid and sticky, and drops the file
        // type.
        return st.st_mode & 07777;
    }
    void SetMode(const QString& rel, unsigned mode) const
    {
        // A failing ASSERT_EQ in this void helper returns from the helper alone, and the entry's
        // path goes into the message.
        ASSERT_EQ(::chmod(platform::ToNativeName(server.Local(rel)).c_str(), mode), 0) << rel.toStdString();
    }
    bool Exists(const QString& rel) const { return QFileInfo::exists(server.Local(rel)); }

    bool ModifyAll(const QStringList& sources, const FtpModifyAllSettings& s, const ModifyAllParams& rule = {})
    {
        // The worker runs to its end inside RunWorker on the fixture's pane, and its Succeeded
        // flag is the result.
        TFtpModifyAll worker(&pane, sources, s, rule, CurrentOperationContext());
        RunWorker(worker);
        return worker.Succeeded;
    }

    Window window;
};

// --- Search ----------------------------------------------------------------------

TEST_F(FtpModify, SearchFindsByTheNameFiltersAndHandsTheHitsToTheWindow)
{
    // A folder named notes.txt matches "*.txt" itself and also holds a file. One pattern thus
    // shows both that a matching folder is a hit and that it is still searched.
    for (const char* f : {"top/a.txt", "top/b.log", "top/sub/c.txt", "top/sub/deep/d.txt", "top/skip/e.txt",
                          "top/notes.txt/f.txt"})
        server.MakeFile(QString::fromLatin1(f), "x");
    // Hits are full addresses that carry the user and the test server's port.
    const QString at = QStringLiteral("ftp://user@127.0.0.1:%1/top/").arg(server.Port());
    auto hits = [&](std::initializer_list<const char*> rel) {
        QStringList out;
        for (const char* r : rel) out << at + QString::fromLatin1(r);
        return Sorted(out);
    };
    struct Case {
        const char* what;
        FindCriteria criteria;
        QString caption;
        QStringList hits;
    };
    // Default criteria match every entry, and the caption then shows "*".
    FindCriteria all;
    FindCriteria txt;
    txt.FilePattern = QStringLiteral("*.txt");
    FindCriteria txtButC = txt;
    txtButC.ExcFilePattern = QStringLiteral("c*");
    FindCriteria noSkip = txt;
    noSkip.ExcDirPattern = QStringLiteral("skip");
    FindCriteria onlySub = txt;
    onlySub.DirPattern = QStringLiteral("sub");
    FindCriteria regex;
    // With FileRegexp set, the pattern is a regular expression: "[a-c]\.(txt|log)" takes a.txt,
    // b.log and c.txt but not d.txt, e.txt or f.txt.
    regex.FilePattern = QStringLiteral("[a-c]\\.(txt|log)");
    regex.FileRegexp = true;
    // Each caption is the prefix plus the file pattern, with the excluded file pattern in brackets
    // when there is one. The folder pattern and excluded folders do not show in it.
    const Case cases[] = {
        {"everything", all, QStringLiteral("検索結果:*"),
         hits({"a.txt", "b.log", "sub", "sub/c.txt", "sub/deep", "sub/deep/d.txt", "skip", "skip/e.txt", "notes.txt",
               "notes.txt/f.txt"})},
        {"a folder whose name matches is a hit and is searched", txt, QStringLiteral("検索結果:*.txt"),
         hits({"a.txt", "sub/c.txt", "sub/deep/d.txt", "skip/e.txt", "notes.txt", "notes.txt/f.txt"})},
        {"excluded files", txtButC, QStringLiteral("検索結果:*.txt(除外=c*)"),
         hits({"a.txt", "sub/deep/d.txt", "skip/e.txt", "notes.txt", "notes.txt/f.txt"})},
        {"an excluded folder is neither a hit nor entered", noSkip, QStringLiteral("検索結果:*.txt"),
         hits({"a.txt", "sub/c.txt", "sub/deep/d.txt", "notes.txt", "notes.txt/f.txt"})},
        {"a folder pattern keeps other folders out", onlySub, QStringLiteral("検索結果:*.txt"),
         hits({"a.txt", "sub/c.txt"})},
        {"regular expression", regex, QStringLiteral("検索結果:[a-c]\\.(txt|log)"),
         hits({"a.txt", "b.log", "sub/c.txt"})},
    };
    // The selection is the entries inside top, not top itself, so top is never a hit.
    const QStringList sources{QStringLiteral("/top/a.txt"), QStringLiteral("/top/b.log"), QStringLiteral("/top/sub"),
                              QStringLiteral("/top/skip"), QStringLiteral("/top/notes.txt")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from empty records, since the window and its lists are shared across
        // the loop.
        window.Captions.clear();
        window.Hits.clear();
        window.Panes.clear();
        TFtpSearch worker(&pane, sources, &c.criteria, CurrentOperationContext());
        RunWorker(worker);
        EXPECT_TRUE(worker.Succeeded);
        ASSERT_EQ(window.Captions, QStringList{c.caption});
        EXPECT_EQ(Sorted(window.Hits), c.hits);
        EXPECT_TRUE(window.Panes.empty()) << "a search refreshes no pane";
        const QStringList lines = log.Lines();
        // The log has a count line such as "6 Hit" for the second case, and the first hit's
        // address on a line of its own.
        EXPECT_TRUE(lines.contains(QStringLiteral("%1 Hit").arg(c.hits.size())));
        EXPECT_TRUE(lines.contains(c.hits.first()));
    }
}

TEST_F(FtpModify, SearchReportsItsHitsAlsoWhenItFailsAndNothingWithoutHits)
{
    server.MakeFile(QStringLiteral("top/a.txt"), "x");
    {
        FindCriteria all;
        // /top/gone does not exist, so the walk fails on it. The hit from a.txt, met before it,
        // still reaches the window, and the log records the stop.
        TFtpSearch everything(&pane, {QStringLiteral("/top/a.txt"), QStringLiteral("/top/gone")}, &all,
                              CurrentOperationContext());
        RunWorker(everything);
        EXPECT_FALSE(everything.Succeeded);
        EXPECT_EQ(window.Hits, QStringList{QStringLiteral("ftp://user@127.0.0.1:%1/top/a.txt").arg(server.Port())});
        EXPECT_TRUE(log.Lines().contains(QStringLiteral("FtpSearch 中止")));
    }
    window.Hits.clear();
    FindCriteria none;
    none.FilePattern = QStringLiteral("*.zip");
    // A pattern nothing matches is still a success, with no hits delivered and a "0 Hit" line.
    TFtpSearch worker(&pane, {QStringLiteral("/top/a.txt")}, &none, CurrentOperationContext());
    RunWorker(worker);
    EXPECT_TRUE(worker.Succeeded);
    EXPECT_TRUE(window.Hits.isEmpty());
    EXPECT_TRUE(log.Lines().contains(QStringLiteral("0 Hit")));
}

// The pattern is the user's text: a "%1" in it is shown as typed.
TEST_F(FtpModify, SearchStatusShowsThePatternAsTyped)
{
    server.MakeFile(QStringLiteral("top/a.txt"), "x");
    pane.Connect();
    FindCriteria c;
    c.FilePattern = QStringLiteral("a%1");
    TFtpSearch worker(&pane, {QStringLiteral("/top/a.txt")}, &c, CurrentOperationContext());
    // The walker builds its status line when constructed, from the pattern and a hit count of 0.
    // The "%1" must come out as typed, not filled in as a format placeholder.
    TDirFtpSearch walker(worker, &pane, &c, QStringLiteral("/top"));
    EXPECT_EQ(walker.StatusLine, QStringLiteral("a%1 [0 Hit]"));
}

// A hit is an address the pane can open again: the user when there is one,
// the port when it is not 21, as the pane's own address.
TEST_F(FtpModify, HitAddressesNameTheUserAndPortAsThePaneDoes)
{
    server.MakeFile(QStringLiteral("top/a.txt"), "x");
    pane.Connect();
    FindCriteria all;
    TFtpSearch worker(&pane, {QStringLiteral("/top/a.txt")}, &all, CurrentOperationContext());
    // A walker with default criteria shows "*" as its pattern.
    TDirFtpSearch walker(worker, &pane, &all, QStringLiteral("/top"));
    EXPECT_EQ(walker.StatusLine, QStringLiteral("* [0 Hit]"));
    struct Case {
        QString user, host;
        int port;
        QString hit;
    };
    const Case cases[] = {
        {QStringLiteral("user"), QStringLiteral("127.0.0.1"), 2121, QStringLiteral("ftp://user@127.0.0.1:2121/top/a.txt")},
        {QString(), QStringLiteral("127.0.0.1"), 21, QStringLiteral("ftp://127.0.0.1/top/a.txt")},
        {QStringLiteral("user"), QStringLiteral("::1"), 2121, QStringLiteral("ftp://user@[::1]:2121/top/a.txt")},
    };
    // The pane's user, host and port change after the walker is built, and HitAddress follows each
    // change. No user drops "user@", port 21 drops ":21", and an IPv6 host goes in brackets.
    for (const Case& c : cases) {
        pane.Username = c.user;
        pane.Host = c.host;
        pane.Port = c.port;
        EXPECT_EQ(walker.HitAddress(QStringLiteral("/top/a.txt")), c.hit);
    }
}

// --- Permissions -----------------------------------------------------------------

TEST(FtpChmodDigits, UntouchedBitsKeepTheirValueAndUnknownOnesAreNeverGuessed)
{
    struct Case {
        const char* mode;
        unsigned set, clear;
        bool ok;
        const char* digits;
    } cases[] = {
        {"-rwsr-xr-x", 0002, 0, true, "4757"},
        {"-rw-r--r--", 0111, 0, true, "0755"},
        {"drwxrwxrwt", 0, 0022, true, "1755"},
        {"drwxr-sr-x", 0, 0010, true, "2745"},
        {"-rwxr-xr-x", 0001, 0001, true, "0755"}, // a bit in both masks is switched on
        // No Unix mode listed: only a full choice of the nine bits is sent.
        {"", 0004, 0, false, ""},
        {"d", 0750, 0027, true, "0750"},
        {"-", 0700, 0, false, ""},
        {"lrwxrwxrwx", 0001, 0, false, ""},
    };
    // "-rwsr-xr-x" is 4755, and set 0002 gives 4757; "drwxrwxrwt" is 1777, and clear 0022 gives
    // 1755. With no mode, "d" can go because 0750 | 0027 covers all nine bits, 0777. Set 0004 or
    // 0700 alone leaves bits unknown, so those fail, as does the link.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        QString digits;
        // digits is checked only when the call succeeds.
        EXPECT_EQ(FtpChmodDigits(QString::fromLatin1(c.mode), c.set, c.clear, digits), c.ok);
        if (c.ok) {
            EXPECT_EQ(digits, QString::fromLatin1(c.digits));
        }
    }
}

TEST_F(FtpModify, BulkChmodOfFilesAndFoldersKeepsTheBitsNotTouched)
{
    // Each case gives the entry, its kind, the mode before, the masks and the mode after. For
    // example, 02750 with clear 0040 gives 02710, and the setgid bit is kept.
    struct Case {
        const char* name;
        bool folder;
        unsigned before, set, clear, after;
    } cases[] = {
        {"plain", false, 0644, 0001, 0, 0645},
        {"setuid", false, 04755, 0002, 0, 04757},
        {"setgid", false, 02750, 0, 0040, 02710},
        {"dir", true, 0755, 0, 0005, 0750},
        {"sticky", true, 01777, 0, 0002, 01775},
        {"open", false, 0600, 0044, 0, 0644},
    };
    FtpModifyAllSettings s;
    s.ChangePermission = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString rel = QStringLiteral("m/") + QString::fromLatin1(c.name);
        if (c.folder) server.MakeDir(rel);
        else server.MakeFile(rel, "x");
        // The mode is set on the server's disk, so the listing the worker reads shows it.
        SetMode(rel, c.before);
        s.SetMask = c.set;
        s.ClearMask = c.clear;
        EXPECT_TRUE(ModifyAll({QLatin1Char('/') + rel}, s));
        // std::oct prints the mode in octal on failure.
        EXPECT_EQ(Mode(rel), c.after) << std::oct << Mode(rel);
    }
    // Each of the six runs asks for one pane refresh, and each is recorded as 1.
    EXPECT_EQ(window.Panes, std::vector<quintptr>(std::size(cases), 1));
}

// Untouched bits come from the mode some listing shows: on an MLSD site
// from the LIST the walk reads beside it. Where none shows one (a DOS
// listing) only a choice of all nine bits goes.
TEST_F(FtpModify, BulkChmodTakesTheModeAListingShowsAndGuessesNone)
{
    // Each row gives the server options, whether the walk lists with MLSD, and whether a choice of
    // one bit can go.
    struct Row {
        const char* name;
        QStringList options;
        bool mlsd;
        bool partialGoes;
    } rows[] = {
        {"MLSD without modes, its LIST beside it", {}, true, true},
        {"DOS listing", {QStringLiteral("--dos-list")}, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a server of its own, as the options differ.
        FtpServer site(row.options);
        ASSERT_GT(site.Port(), 0);
        site.MakeFile(QStringLiteral("m/a"), "x");
        site.MakeDir(QStringLiteral("m/d"));
        const auto mode = [&](const char* rel) {
            struct stat st {};
            ::lstat(platform::ToNativeName(site.Local(QString::fromLatin1(rel))).c_str(), &st);
            return unsigned(st.st_mode & 07777);
        };
        // 0640 and 0750 make the untouched bits differ between the file and the folder.
        ASSERT_EQ(::chmod(platform::ToNativeName(site.Local(QStringLiteral("m/a"))).c_str(), 0640), 0);
        ASSERT_EQ(::chmod(platform::ToNativeName(site.Local(QStringLiteral("m/d"))).c_str(), 0750), 0);
        TFtpEx conn;
        site.Configure(conn);
        // UseMLIS makes the walk list with MLSD.
        conn.UseMLIS = row.mlsd;
        const auto modifyAll = [&](unsigned set, unsigned clear) {
            FtpModifyAllSettings s;
            s.ChangePermission = true;
            s.SetMask = set;
            s.ClearMask = clear;
            TFtpModifyAll w(&conn, {QStringLiteral("/m/a"), QStringLiteral("/m/d")}, s, {}, CurrentOperationContext());
            RunWorker(w);
            return bool(w.Succeeded);
        };
        // Lines logged before this run are skipped, so the checks see only its output.
        const qsizetype before = log.Lines().size();
        // Set 0004 alone leaves eight bits to come from a listing: 0640 | 0004 = 0644 and 0750 |
        // 0004 = 0754. The DOS listing shows no mode, so the change fails with the
        // unknown-permission text and the modes stay.
        EXPECT_EQ(modifyAll(0004, 0), row.partialGoes);
        const QString text = log.Lines().mid(before).join(u'\n');
        EXPECT_EQ(mode("m/a"), row.partialGoes ? 0644u : 0640u) << text.toStdString();
        EXPECT_EQ(mode("m/d"), row.partialGoes ? 0754u : 0750u);
        EXPECT_EQ(text.contains(QStringLiteral("パーミッションが不明なため変更できません")), !row.partialGoes);

        // 0705 | 0072 = 0777 covers all nine bits, so no listed mode is needed. It succeeds on
        // both rows, and the file becomes 0705.
        EXPECT_TRUE(modifyAll(0705, 0072));
        EXPECT_EQ(mode("m/a"), 0705u);
    }
}

TEST_F(FtpModify, BulkChmodOfALinkLeavesItsTargetAlone)
{
    server.MakeFile(QStringLiteral("m/target"), "x");
    SetMode(QStringLiteral("m/target"), 0600);
    // The link is relative, so it points at m/target wherever the server's root lies.
    ASSERT_EQ(::symlink("target", platform::ToNativeName(server.Local(QStringLiteral("m/link"))).c_str()), 0);
    FtpModifyAllSettings s;
    s.ChangePermission = true;
    s.SetMask = 0001;
    EXPECT_FALSE(ModifyAll({QStringLiteral("/m/link")}, s));
    EXPECT_EQ(Mode(QStringLiteral("m/target")), 0600u) << "the link's rwxrwxrwx went to its target";
}

TEST_F(FtpModify, BulkChmodBelowFoldersTakesTheChosenKinds)
{
    for (const char* f : {"t/x.txt", "t/s/y.txt"}) server.MakeFile(QString::fromLatin1(f), "x");
    // Every entry starts at 0700, so each bit gained shows.
    for (const char* e : {"t", "t/x.txt", "t/s", "t/s/y.txt"}) SetMode(QString::fromLatin1(e), 0700);
    FtpModifyAllSettings s;
    s.ChangePermission = true;
    s.SetMask = 0004;
    s.SubDir = true;
    s.ExecDir = false;
    // With SubDir set, the walk goes below t. The files get others read, 0704, while the folders
    // keep 0700 because ExecDir is off.
    EXPECT_TRUE(ModifyAll({QStringLiteral("/t")}, s));
    EXPECT_EQ(Mode(QStringLiteral("t/x.txt")), 0704u);
    EXPECT_EQ(Mode(QStringLiteral("t/s/y.txt")), 0704u);
    EXPECT_EQ(Mode(QStringLiteral("t")), 0700u);
    EXPECT_EQ(Mode(QStringLiteral("t/s")), 0700u);

    // Without SubDir a selected folder is one entry.
    s.SubDir = false;
    s.ExecDir = true;
    // With SubDir off and ExecDir on, only t itself changes, to 0704; t/s inside it is not
    // reached.
    EXPECT_TRUE(ModifyAll({QStringLiteral("/t")}, s));
    EXPECT_EQ(Mode(QStringLiteral("t")), 0704u);
    EXPECT_EQ(Mode(QStringLiteral("t/s")), 0700u);
}

// --- Renames -----------------------------------------------------------------------

TEST_F(FtpModify, BulkRenameByEachRule)
{
    // Every rule built here ignores letter case.
    auto rule = [](int mode, int idx, int cnt, bool regex, const char* src, const char* dst, int part) {
        ModifyAllParams r;
        r.Mode = mode;
        r.NumericIdx = idx;
        r.FillCnt = cnt;
        r.Regex = regex;
        r.Src = QString::fromLatin1(src);
        r.Dst = QString::fromLatin1(dst);
        r.Part = part;
        r.IgnoreCase = true;
        return r;
    };
    struct Case {
        const char* what;
        ModifyAllParams rule;
        QStringList before, after;
    } cases[] = {
        {"zero fill", rule(ChgFNameZeroFill, 1, 3, false, "", "", 0), {"img1.jpg", "img010.jpg"},
         {"img001.jpg", "img010.jpg"}},
        {"zero suppress, also of a number without zeros", rule(ChgFNameZeroSuppress, 1, 0, false, "", "", 0),
         {"p007.png", "p7x.png"}, {"p7.png", "p7x.png"}},
        {"regular expression", rule(ChgFNameReplace, 0, 0, true, "(.*)-(.*)", "$1_$2", 1), {"a-b-c.txt"},
         {"a-b_c.txt"}},
        {"wildcard", rule(ChgFNameReplace, 0, 0, false, "(*).TXT", "\\U$1.md", 0), {"note.txt"}, {"NOTE.md"}},
        {"extension only", rule(ChgFNameReplace, 0, 0, false, ".*", ".bak", 2), {"f.c", "g.h"}, {"f.bak", "g.bak"}},
        {"simple replace, as typed", SimpleReplaceRule("_", "$0\\U", true, 0), {"a_b.txt"}, {"a$0\\Ub.txt"}},
    };
    FtpModifyAllSettings s;
    s.ChgFName = true;
    // Zero fill at width 3 turns img1 into img001 and leaves img010; zero suppress turns p007 into
    // p7 and leaves p7x. The greedy "(.*)-(.*)" on part 1 splits "a-b-c" as "a-b" and "c".
    // "(*).TXT" matches note.txt despite case, and \U upper-cases $1. Part 2 replaces the
    // extension alone. The simple rule puts "$0\U" in as plain text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's place in the array names a folder of its own, so no case meets another's
        // files.
        const QString folder = QStringLiteral("r/") + QString::number(&c - cases);
        QStringList sources;
        for (const QString& name : c.before) {
            server.MakeFile(folder + u'/' + name, "x");
            sources << QLatin1Char('/') + folder + u'/' + name;
        }
        EXPECT_TRUE(ModifyAll(sources, s, c.rule));
        // Only file names are compared, both sides sorted.
        EXPECT_EQ(Sorted(QDir(server.Local(folder)).entryList(QDir::Files)), Sorted(c.after));
    }
    const QString text = log.Lines().join(u'\n');
    EXPECT_TRUE(text.contains(QStringLiteral("FtpModify(Rename)"))) << text.toStdString();
}

// On a Shift_JIS (code page 932) server a name keeps the bytes it was read
// as, also the ones it holds as escapes: a stray Latin-1 byte and a code
// that reads like another ("∵" is 81 E6, 87 9A and FA 5B). The rules change
// the rest; the server gets the kept bytes back.
TEST_F(FtpModify, BulkRenameKeepsTheBytesOfTheServersNames)
{
    // Every rule here is a regular expression and fills or suppresses the first number, at width
    // 3.
    auto rule = [](int mode, const char* src, const char* dst, int part) {
        ModifyAllParams r;
        r.Mode = mode;
        r.NumericIdx = 1;
        r.FillCnt = 3;
        r.Regex = true;
        r.Src = QString::fromLatin1(src);
        r.Dst = QString::fromLatin1(dst);
        r.Part = part;
        return r;
    };
    const QByteArray sjis("\x83\x5c\x83\x74\x83\x67"); // ソフト
    const QByteArray twin("\x87\x9a");
    // "caf\xe9 1.txt" under zero fill becomes "caf\xe9 001.txt" with the byte 0xE9 unchanged.
    // "(.*)_(.*)" to "$2_$1" on part 1 swaps the Shift_JIS word and "1" around the underscore.
    struct Case {
        const char* what;
        QByteArray name;
        ModifyAllParams rule;
        QByteArray renamed;
    } cases[] = {
        {"Latin-1 byte, replace", "caf\xe9.txt", rule(ChgFNameReplace, "caf(.*)", "CAF$1", 0), "CAF\xe9.txt"},
        {"Latin-1 byte, zero fill", "caf\xe9 1.txt", rule(ChgFNameZeroFill, "", "", 0), "caf\xe9 001.txt"},
        {"Shift_JIS, zero fill", sjis + "_1.txt", rule(ChgFNameZeroFill, "", "", 0), sjis + "_001.txt"},
        {"Shift_JIS, replace", sjis + "_1.txt", rule(ChgFNameReplace, "(.*)_(.*)", "$2_$1", 1), "1_" + sjis + ".txt"},
        {"twin, zero fill", twin + "_1.txt", rule(ChgFNameZeroFill, "", "", 0), twin + "_001.txt"},
        {"twin, zero suppress", twin + "_007.txt", rule(ChgFNameZeroSuppress, "", "", 1), twin + "_7.txt"},
        {"twin, upper case", twin + "_1.txt", rule(ChgFNameReplace, "(.*)_(.*)", "\\U$1-$2", 1), twin + "-1.txt"},
    };
    // Names are read from and sent to the server as Shift_JIS.
    pane.SetServerEncoding(QStringLiteral("SJIS"));
    FtpModifyAllSettings s;
    s.ChgFName = true;
    const std::string root = platform::ToNativeName(server.Root());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = QStringLiteral("k%1").arg(&c - cases);
        server.MakeDir(folder);
        const std::string disk = root + '/' + folder.toStdString() + '/';
        // The file is made from the raw bytes through open(2), because the name is not UTF-8 and a
        // QString path would re-encode it.
        const int fd = ::open((disk + c.name.toStdString()).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "kept", 4), 4);
        ::close(fd);
        // The source path is the name as the pane decodes it, the way a listed entry would give
        // it.
        EXPECT_TRUE(ModifyAll({u'/' + folder + u'/' + pane.NameDecode(c.name)}, s, c.rule)) << LogText().toStdString();
        // The old bytes must be gone and the exact new bytes present on disk.
        EXPECT_EQ(::access((disk + c.name.toStdString()).c_str(), F_OK), -1);
        EXPECT_EQ(::access((disk + c.renamed.toStdString()).c_str(), F_OK), 0);
        // Names that are not UTF-8 are beyond the temporary folder's clean-up.
        ::unlink((disk + c.renamed.toStdString()).c_str());
        ::unlink((disk + c.name.toStdString()).c_str());
    }
}

TEST_F(FtpModify, BulkRenameInsideFoldersRenamesTheContentsFirst)
{
    server.MakeFile(QStringLiteral("d/dir7/f3.txt"), "x");
    server.MakeFile(QStringLiteral("d/dir7/sub2/g4.txt"), "x");
    FtpModifyAllSettings s;
    s.ChgFName = true;
    s.SubDir = true;
    // Every name gets its first number filled: dir7, f3, sub2 and g4.
    EXPECT_TRUE(ModifyAll({QStringLiteral("/d/dir7")}, s, FillFirstNumberToTwoDigits()));
    EXPECT_TRUE(Exists(QStringLiteral("d/dir07/f03.txt")));
    EXPECT_TRUE(Exists(QStringLiteral("d/dir07/sub02/g04.txt")));
    // Had the folder gone first, the paths below it under /d/dir7 would no longer exist. The three
    // checks show every entry inside, and the folder itself, renamed.
    EXPECT_FALSE(Exists(QStringLiteral("d/dir7")));
}

// A folder's own mode is set once everything inside it is renamed, as the
// local bulk modify does: on a server where a folder without its write bit
// takes no rename (one that does not run as root), a change that takes the
// write bit away from every entry and renames them all renames them all.
TEST(FtpModifyOrder, AFoldersModeComesAfterTheRenamesInsideIt)
{
    // This test has its own server, started with the option that refuses a rename in a folder
    // without its write bit. It therefore sets up the app, command state and log itself instead of
    // using the fixture.
    EnsureTestApp();
    ResetCommandState();
    CapturedLog log;
    FtpServer server({QStringLiteral("--mode-guards")});
    ASSERT_GT(server.Port(), 0);
    server.MakeFile(QStringLiteral("d/dir7/f3.txt"), "x");
    server.MakeFile(QStringLiteral("d/dir7/sub2/g4.txt"), "x");
    TFtpEx pane;
    server.Configure(pane);
    Answers answers;
    FtpModifyAllSettings s;
    s.ChgFName = true;
    s.SubDir = true;
    s.ChangePermission = true;
    // Clearing 0222 takes the write bit away from every entry, folders included.
    s.ClearMask = 0222;
    TFtpModifyAll worker(&pane, {QStringLiteral("/d/dir7")}, s, FillFirstNumberToTwoDigits(), CurrentOperationContext());
    RunWorker(worker);
    const QString text = log.Lines().join(u'\n');
    EXPECT_TRUE(worker.Succeeded) << text.toStdString();
    EXPECT_EQ(TreeOf(server.Local(QStringLiteral("d"))),
              (Tree{{QStringLiteral("dir07"), "<dir>"},
                    {QStringLiteral("dir07/f03.txt"), "x"},
                    {QStringLiteral("dir07/sub02"), "<dir>"},
                    {QStringLiteral("dir07/sub02/g04.txt"), "x"}}))
        << text.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(platform::ToNativeName(server.Local(QStringLiteral("d/dir07/sub02"))).c_str(), &st), 0);
    // Both folders end with r-x for all, 0555, and yet everything inside them was renamed first.
    EXPECT_EQ(st.st_mode & 0777, 0555u);
    ASSERT_EQ(::stat(platform::ToNativeName(server.Local(QStringLiteral("d/dir07"))).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0555u);
    // Writable again, for the temporary folder's clean-up.
    for (const char* folder : {"d/dir07/sub02", "d/dir07"})
        ::chmod(platform::ToNativeName(server.Local(QString::fromLatin1(folder))).c_str(), 0755);
    // Command state is reset again so the next test does not inherit this one's.
    ResetCommandState();
}

TEST_F(FtpModify, BulkRenameNeverReplacesAndRefusesNamesThatAreNotPlain)
{
    ModifyAllParams fill;
    fill.Mode = ChgFNameZeroFill;
    fill.NumericIdx = 1;
    fill.FillCnt = 2;
    FtpModifyAllSettings s;
    s.ChgFName = true;

    // An existing file and an existing (empty) folder are both kept.
    server.MakeFile(QStringLiteral("e/a0.txt"), "first");
    server.MakeFile(QStringLiteral("e/x1"), "mine");
    server.MakeFile(QStringLiteral("e/x01"), "theirs");
    server.MakeDir(QStringLiteral("e/y1/inside"));
    server.MakeDir(QStringLiteral("e/y01"));
    // a0.txt becomes a00.txt. x1 would become x01, which exists, so that entry is refused and the
    // run fails, while the earlier rename stays.
    EXPECT_FALSE(ModifyAll({QStringLiteral("/e/a0.txt"), QStringLiteral("/e/x1")}, s, fill));
    EXPECT_TRUE(Exists(QStringLiteral("e/a00.txt"))) << "the rename before the refused one stays done";
    EXPECT_EQ(server.Read(QStringLiteral("e/x01")), QByteArray("theirs"));
    EXPECT_EQ(server.Read(QStringLiteral("e/x1")), QByteArray("mine"));
    // y1 would become y01, an existing empty folder, so it is refused and y1 keeps what it holds.
    EXPECT_FALSE(ModifyAll({QStringLiteral("/e/y1")}, s, fill));
    EXPECT_TRUE(Exists(QStringLiteral("e/y1/inside")));
    EXPECT_TRUE(log.Lines().join(u'\n').contains(QStringLiteral("既に存在するためRenameできません")));

    // Each destination holds a folder part or is "..", so the new name is refused and z.txt stays.
    // The file is made again each round.
    for (const char* dst : {"../$1", "sub/$1", ".."}) {
        SCOPED_TRACE(dst);
        ModifyAllParams escape;
        escape.Mode = ChgFNameReplace;
        escape.Regex = true;
        escape.Src = QStringLiteral("(z.txt)");
        escape.Dst = QString::fromLatin1(dst);
        server.MakeFile(QStringLiteral("e/z.txt"), "z");
        EXPECT_FALSE(ModifyAll({QStringLiteral("/e/z.txt")}, s, escape));
        EXPECT_TRUE(Exists(QStringLiteral("e/z.txt")));
        EXPECT_TRUE(log.Lines().join(u'\n').contains(QStringLiteral("ファイル名として使えない名前です")));
    }
    // Nothing arrived one level up, at the server's root.
    EXPECT_FALSE(Exists(QStringLiteral("z.txt")));
}

// Renames never replace, whether the server answers SIZE or not: where it
// does not, the folder's listing finds the name; a dot-name the listing
// leaves out is asked about with MDTM or MLST, and where nothing tells it is
// taken as there. A new name that differs in letter case alone is the entry
// itself to SIZE, MDTM and CWD on a server that ignores case: the rename
// goes ahead unless another entry has the name; on a server that keeps
// case, an answer for the new name is another file's, whether the listing
// leaves it out (A.txt hidden, of another size or of the same) or not. A
// folder the listing leaves out is found by MLST, else by a CWD into it.
TEST(FtpRenameRefusals, AnExistingNameIsKeptWithOrWithoutSize)
{
    EnsureTestApp();
    ResetCommandState();
    // F2 calls RenameOneEntry, Bulk runs the bulk worker, and Connection calls RenameEx with a
    // lookup as its probe.
    enum Via { F2, Bulk, Connection };
    struct Case {
        const char* what;
        QStringList serverArgs;
        Via via;
        const char* to;
        bool renamed;
        const char* other = nullptr; // another entry of the folder, "theirs"
        QByteArray otherHolds = "theirs";
    };
    // Each list is a set of server options used by the case names below, combined with +.
    const QStringList noSize{QStringLiteral("--refuse"), QStringLiteral("SIZE")};
    const QStringList blind{QStringLiteral("--fold-names")};
    const QStringList blindNoSize = blind + noSize;
    const QStringList dotsUnlisted = noSize + QStringList{QStringLiteral("--hide-dot-names")};
    const QStringList nothingTells =
        dotsUnlisted + QStringList{QStringLiteral("--refuse"), QStringLiteral("MDTM"), QStringLiteral("--no-mlst")};
    const QStringList hiddenFolder{QStringLiteral("--hide"), QStringLiteral("o/d")};
    const QStringList hiddenFolderNoMlst = hiddenFolder + QStringList{QStringLiteral("--no-mlst")};
    const QStringList hiddenTwin{QStringLiteral("--hide"), QStringLiteral("o/A.txt")};
    // Every case renames o/a.txt, which holds "mine". b.txt, .htaccess and the folder d already
    // exist with "theirs", so a rename onto any of them must be refused; c.txt is free.
    const Case cases[] = {
        {"one entry, SIZE", {}, F2, "b.txt", false},
        {"one entry, no SIZE", noSize, F2, "b.txt", false},
        {"bulk rename, no SIZE", noSize, Bulk, "b.txt", false},
        {"the connection's own check, no SIZE", noSize, Connection, "b.txt", false},
        {"one entry, no SIZE, a free name", noSize, F2, "c.txt", true},
        {"bulk rename, no SIZE, a free name", noSize, Bulk, "c.txt", true},
        {"one entry, an unlisted dot-name", dotsUnlisted, F2, ".htaccess", false},
        {"bulk rename, an unlisted dot-name", dotsUnlisted, Bulk, ".htaccess", false},
        {"one entry, nothing tells of the dot-name", nothingTells, F2, ".keep", false},
        {"bulk rename, nothing tells of the dot-name", nothingTells, Bulk, ".htaccess", false},
        {"bulk rename, nothing tells, a free plain name", nothingTells, Bulk, "c.txt", true},
        {"case alone, one entry", {}, F2, "A.txt", true},
        {"case alone, bulk rename", {}, Bulk, "A.txt", true},
        {"case alone on a case-blind server, one entry", blind, F2, "A.txt", true},
        {"case alone on a case-blind server, bulk rename", blind, Bulk, "A.txt", true},
        {"case alone on a case-blind server without SIZE, one entry", blindNoSize, F2, "A.txt", true},
        {"case alone on a case-blind server without SIZE, bulk rename", blindNoSize, Bulk, "A.txt", true},
        {"case alone onto another entry's name", {}, F2, "A.txt", false, "A.txt"},
        {"case alone onto a name the listing leaves out, one entry", hiddenTwin, F2, "A.txt", false, "A.txt"},
        {"case alone onto a name the listing leaves out, bulk rename", hiddenTwin, Bulk, "A.txt", false, "A.txt"},
        {"case alone onto a name the listing leaves out, of the same size", hiddenTwin, F2, "A.txt", false, "A.txt",
         "thrs"},
        {"bulk rename onto a folder the listing leaves out", hiddenFolder, Bulk, "d", false},
        {"bulk rename onto a folder the listing leaves out, no MLST", hiddenFolderNoMlst, Bulk, "d", false},
    };
    // The backend makes it the workers' main window: it outlives them all.
    PaneWindow window;
    // A new log and server per case keep each case's lines and files apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedLog log;
        FtpServer server(c.serverArgs);
        ASSERT_GT(server.Port(), 0);
        server.MakeFile(QStringLiteral("o/a.txt"), "mine");
        server.MakeFile(QStringLiteral("o/b.txt"), "theirs");
        server.MakeFile(QStringLiteral("o/.htaccess"), "theirs");
        server.MakeFile(QStringLiteral("o/d/theirs.txt"), "theirs");
        if (c.other) server.MakeFile(QStringLiteral("o/") + QString::fromLatin1(c.other), c.otherHolds);
        TFtpEx conn;
        server.Configure(conn);
        conn.Connect();
        const QString to = QString::fromLatin1(c.to);
        bool ok = false;
        QString error;
        switch (c.via) {
        case F2:
            ok = RenameOneEntry(conn, window, QStringLiteral("/o"), QStringLiteral("a.txt"), to);
            break;
        case Bulk: {
            ModifyAllParams rule;
            rule.Mode = ChgFNameReplace;
            rule.Src = QStringLiteral("a.txt");
            rule.Dst = to;
            FtpModifyAllSettings s;
            s.ChgFName = true;
            TFtpModifyAll worker(&conn, {QStringLiteral("/o/a.txt")}, s, rule, CurrentOperationContext());
            RunWorker(worker);
            ok = worker.Succeeded;
            break;
        }
        case Connection:
            try {
                FtpRemoteLookup probe(&conn);
                conn.RenameEx(QStringLiteral("/o/a.txt"), QStringLiteral("/o/") + to, &probe);
                ok = true;
            } catch (const Exception& e) {
                // RenameEx reports a refusal by throwing. The message is kept so the refusal text
                // can be looked for in it as well as in the log.
                error = e.Message();
            }
            break;
        }
        EXPECT_EQ(ok, c.renamed) << log.Lines().join(u'\n').toStdString();
        // Whatever the way, no entry that was already there is overwritten.
        EXPECT_EQ(server.Read(QStringLiteral("o/b.txt")), QByteArray("theirs"));
        EXPECT_EQ(server.Read(QStringLiteral("o/.htaccess")), QByteArray("theirs"));
        EXPECT_EQ(server.Read(QStringLiteral("o/d/theirs.txt")), QByteArray("theirs"));
        // "mine" sits under the new name when renamed, and otherwise still under a.txt.
        EXPECT_EQ(server.Read(QStringLiteral("o/") + (c.renamed ? to : QStringLiteral("a.txt"))), QByteArray("mine"));
        if (c.other) {
            EXPECT_EQ(server.Read(QStringLiteral("o/") + QString::fromLatin1(c.other)), c.otherHolds);
        }
        if (!c.renamed) {
            EXPECT_TRUE((log.Lines().join(u'\n') + error).contains(QStringLiteral("Renameできません")))
                << log.Lines().join(u'\n').toStdString();
        }
    }
    ResetCommandState();
}

// A server that answers each refused CWD later than the last (Pure-FTPd
// adds 0.1 s each time, then drops the session): a bulk rename of 40 files
// asks each new name without a CWD, where the lookup's probes tell, and
// takes a few times what their plain renames (RNFR, RNTO) take on the same
// server in the same run, not a wait that grows per file.
TEST(FtpModifyCost, ASlowerRefusalOfEachCwdDoesNotSlowTheBulkRename)
{
    EnsureTestApp();
    ResetCommandState();
    constexpr int kFiles = 40;
    CapturedLog log;
    QTemporaryDir dir;
    const QString commandLog = dir.path() + QStringLiteral("/commands.log");
    // The server answers each refused CWD later than the last, with 0.02 s as the step, and writes
    // every command it takes to commandLog.
    FtpServer server({QStringLiteral("--slow-refused-cwd"), QStringLiteral("0.02"), QStringLiteral("--command-log"),
                      commandLog});
    ASSERT_GT(server.Port(), 0);
    QStringList sources;
    for (int i = 0; i < kFiles; ++i) {
        server.MakeFile(QStringLiteral("r/f%1.txt").arg(i), "file " + QByteArray::number(i));
        sources << QStringLiteral("/r/f%1.txt").arg(i);
    }
    server.MakeDir(QStringLiteral("aside"));
    // The same files renamed by a plain client, out and back.
    const qint64 plainMs = PlainRenameMs(server, sources);
    QElapsedTimer t;
    // Commands logged so far, from setup and the baseline, are left out of the count.
    const qsizetype before = CommandsTaken(commandLog).size();

    // A simple replace of ".txt" by ".md".
    const ModifyAllParams rule = SimpleReplaceRule(QStringLiteral(".txt"), QStringLiteral(".md"), false, 0);
    FtpModifyAllSettings s;
    s.ChgFName = true;
    TFtpEx pane;
    server.Configure(pane);
    TFtpModifyAll w(&pane, sources, s, rule, CurrentOperationContext());
    t.start();
    RunWorker(w);
    const qint64 renameMs = t.elapsed();
    EXPECT_TRUE(w.Succeeded) << log.Lines().join(u'\n').toStdString();
    for (int i = 0; i < kFiles; ++i)
        EXPECT_EQ(server.Read(QStringLiteral("r/f%1.md").arg(i)), "file " + QByteArray::number(i));
    const QStringList taken = CommandsTaken(commandLog).mid(before);
    // The log-in and the folder's listing, then a probe or two and the
    // rename for each file; no CWD into a new name.
    EXPECT_LE(taken.size(), 20 + 4 * kFiles) << taken.join(u'\n').toStdString();
    // A CWD under /r/ would be a probe of a new name by changing into it.
    EXPECT_LE(taken.filter(QRegularExpression(QStringLiteral("^CWD /r/"))).size(), 0) << taken.join(u'\n').toStdString();
    // Before, each file waited on a refused CWD: 0.02 s × (1 + … + 40),
    // 16 s in all.
    EXPECT_LE(renameMs, 5 * plainMs + 2000) << "plain renames " << plainMs << " ms";
    ResetCommandState();
}

// SITE CHMOD is done only when answered 200: a server that answers 202
// ("superfluous at this site") changed nothing, and the item fails. The
// mode goes out as three digits where no special bit is set, so a server
// that takes no more than three changes it too.
TEST(FtpChmodReplies, OnlyA200IsDoneAndThreeDigitsGoWhereTheyDo)
{
    EnsureTestApp();
    ResetCommandState();
    enum Via { OneEntry, Bulk };
    struct Case {
        const char* what;
        QStringList serverArgs;
        Via via;
        unsigned after;
        bool done;
    };
    // One option makes the server answer SITE CHMOD with 202; the other makes it take three digits
    // only.
    const QStringList answers202{QStringLiteral("--site-202")};
    const QStringList threeDigits{QStringLiteral("--chmod-three-digits")};
    // Every case starts from 0644 and asks for 0640. A 202 answer leaves 0644 and counts as a
    // failure.
    const Case cases[] = {
        {"one entry", {}, OneEntry, 0640, true},
        {"bulk", {}, Bulk, 0640, true},
        {"one entry, answered 202", answers202, OneEntry, 0644, false},
        {"bulk, answered 202", answers202, Bulk, 0644, false},
        {"one entry, three digits only", threeDigits, OneEntry, 0640, true},
        {"bulk, three digits only", threeDigits, Bulk, 0640, true},
    };
    PaneWindow window; // the backend's main window outlives its workers
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedLog log;
        FtpServer server(c.serverArgs);
        ASSERT_GT(server.Port(), 0);
        server.MakeFile(QStringLiteral("o/m.txt"), "x");
        const std::string disk = platform::ToNativeName(server.Local(QStringLiteral("o/m.txt")));
        ASSERT_EQ(::chmod(disk.c_str(), 0644), 0);
        TFtpEx conn;
        server.Configure(conn);
        conn.Connect();
        bool done = false;
        if (c.via == OneEntry) {
            // One entry takes the mode as its four-digit text.
            done = ChangeModeOfOneEntry(conn, window, QStringLiteral("/o"), QStringLiteral("m.txt"),
                                        QStringLiteral("0640"));
        } else {
            FtpModifyAllSettings s;
            s.ChangePermission = true;
            // Clearing 0004 from 0644 gives 0640, which has no special bit, so three digits go
            // out.
            s.ClearMask = 0004;
            TFtpModifyAll worker(&conn, {QStringLiteral("/o/m.txt")}, s, {}, CurrentOperationContext());
            RunWorker(worker);
            done = worker.Succeeded;
        }
        struct stat st {};
        ASSERT_EQ(::stat(disk.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(done, c.done);
        const QString text = log.Lines().join(u'\n');
        // The success text shows only when the change was done, and a 202 shows as a failure with
        // its code.
        EXPECT_EQ(text.contains(QStringLiteral("成功")), c.done) << text.toStdString();
        if (!c.done) {
            EXPECT_TRUE(text.contains(QStringLiteral("失敗: 202 "))) << text.toStdString();
        }
    }
    ResetCommandState();
}

// Nobody stopped a modify the server refused or the program declined: no
// line reads "中止". What the program declines (a name that is taken, one
// that is no plain name) fails that entry alone and the rest is done; the
// server's refusal of a rename, or of the selection folder's listing, ends
// the bulk change there.
TEST(FtpModifyRefusals, ARefusalReadsAsTheFailureItIsNeverAsStopped)
{
    EnsureTestApp();
    ResetCommandState();
    // "a1" becomes "a01" and "b1" becomes "b01".
    const auto fill = [] {
        ModifyAllParams r;
        r.Mode = ChgFNameZeroFill;
        r.NumericIdx = 1;
        r.FillCnt = 2;
        return r;
    };
    struct Case {
        const char* what;
        QStringList serverArgs;
        std::function<void(FtpServer&)> arrange;       // below r/
        std::function<bool(TFtpEx&, PaneWindow&)> run; // the modify's result
        QString failed;                                // the one line that fails
        QString end;                                   // the log's last line
        QStringList there, gone;                       // below r/ afterwards
        std::function<void(FtpServer&)> alsoExpect;
    };
    const auto files = [](std::initializer_list<const char*> list) {
        // A copy: the list's own array ends with the call that made it.
        return [names = std::vector<const char*>(list)](FtpServer& server) {
            for (const char* n : names) server.MakeFile(QStringLiteral("r/") + QString::fromLatin1(n), "x");
        };
    };
    // Sources, settings and rule are copied into the lambda, so it holds its own values when the
    // loop runs it later.
    const auto bulk = [](QStringList sources, FtpModifyAllSettings s, ModifyAllParams rule) {
        return [sources, s, rule](TFtpEx& conn, PaneWindow&) {
            TFtpModifyAll worker(&conn, sources, s, rule, CurrentOperationContext());
            RunWorker(worker);
            return bool(worker.Succeeded);
        };
    };
    FtpModifyAllSettings rename;
    rename.ChgFName = true;
    FtpModifyAllSettings renameAndMode = rename;
    renameAndMode.ChangePermission = true;
    // Others read goes along with the rename, to check that an entry after a declined one still
    // gets its mode.
    renameAndMode.SetMask = 0004;
    // The rule renames z.txt to "../z.txt", which is no plain name. y.txt does not match it and
    // keeps its name.
    ModifyAllParams escape;
    escape.Mode = ChgFNameReplace;
    escape.Regex = true;
    escape.Src = QStringLiteral("z\\.txt");
    escape.Dst = QStringLiteral("../z.txt");
    const QString modeOf = QStringLiteral("r/y.txt");
    // In the first case the server refuses a1 to a01, and the run ends there, so b1 stays too. In
    // the second, a01 exists: a1 is declined and b1 still becomes b01. In the third, y.txt still
    // gets 0600 | 0004 = 0604. In the last two, r's listing is refused, nothing is renamed and
    // m.txt keeps 0644.
    const Case cases[] = {
        {"bulk: the server refuses a rename", {"--refuse-rename", "1"}, files({"a1", "b1"}),
         bulk({"/r/a1", "/r/b1"}, rename, fill()), "FtpModify(Rename): /r/a01 .... 失敗: 550",
         "FtpModifyAll 終了 fail:1", {"a1", "b1"}, {"a01", "b01"}, {}},
        {"bulk: a name that is taken", {}, files({"a1", "a01", "b1"}), bulk({"/r/a1", "/r/b1"}, rename, fill()),
         "FtpModify(Rename): /r/a01 .... 失敗: 既に存在するためRenameできません", "FtpModifyAll 終了 fail:1",
         {"a1", "a01", "b01"}, {"b1"}, {}},
        {"bulk: a new name that is no plain name", {},
         [](FtpServer& server) {
             for (const char* n : {"r/z.txt", "r/y.txt"}) {
                 server.MakeFile(QString::fromLatin1(n), "x");
                 ::chmod(platform::ToNativeName(server.Local(QString::fromLatin1(n))).c_str(), 0600);
             }
         },
         bulk({"/r/z.txt", "/r/y.txt"}, renameAndMode, escape),
         "FtpModify(Rename): /r/../z.txt .... 失敗: ファイル名として使えない名前です: ../z.txt",
         "FtpModifyAll 終了 fail:1", {"z.txt", "y.txt"}, {},
         [modeOf](FtpServer& server) {
             struct stat st {};
             ASSERT_EQ(::stat(platform::ToNativeName(server.Local(modeOf)).c_str(), &st), 0);
             EXPECT_EQ(st.st_mode & 0777, 0604u) << "the entry after the declined one";
         }},
        {"bulk: the selection's folder cannot be listed", {"--no-list", "r"}, files({"a1"}),
         bulk({"/r/a1"}, rename, fill()), "List: /r .... 失敗: 550", "FtpModifyAll 終了 fail:1", {"a1"}, {"a01"},
         {}},
        {"one entry: its folder cannot be listed", {"--no-list", "r"}, files({"m.txt"}),
         [](TFtpEx& conn, PaneWindow& window) {
             return ChangeModeOfOneEntry(conn, window, QStringLiteral("/r"), QStringLiteral("m.txt"),
                                         QStringLiteral("0600"));
         },
         "ModifyFtp(Permission): m.txt .... 失敗: 550", "ModifyFtp 終了 fail:1", {"m.txt"}, {},
         [](FtpServer& server) {
             struct stat st {};
             ASSERT_EQ(::stat(platform::ToNativeName(server.Local(QStringLiteral("r/m.txt"))).c_str(), &st), 0);
             EXPECT_EQ(st.st_mode & 0777, 0644u) << "a mode sent to what may be a link";
         }},
    };
    PaneWindow window; // the backend's main window outlives its workers
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedLog log;
        FtpServer server(c.serverArgs);
        ASSERT_GT(server.Port(), 0);
        // m.txt is set to 0644 in every case; where it does not exist, that chmod fails without
        // effect.
        c.arrange(server);
        ::chmod(platform::ToNativeName(server.Local(QStringLiteral("r/m.txt"))).c_str(), 0644);
        TFtpEx conn;
        server.Configure(conn);
        conn.Connect();
        const bool done = c.run(conn, window);
        const QStringList lines = log.Lines();
        const std::string text = lines.join(u'\n').toStdString();
        EXPECT_FALSE(done) << text;
        EXPECT_EQ(lines.filter(c.failed).size(), 1) << text;
        // Exactly one line fails, the one the case names. The last line is the worker's end line
        // with its fail count.
        EXPECT_EQ(lines.filter(QStringLiteral(" 失敗")).size(), 1) << text;
        EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("中止"))) << text;
        EXPECT_EQ(lines.value(lines.size() - 1), c.end) << text;
        for (const QString& name : c.there)
            EXPECT_TRUE(QFileInfo::exists(server.Local(QStringLiteral("r/") + name))) << name.toStdString() << text;
        for (const QString& name : c.gone)
            EXPECT_FALSE(QFileInfo::exists(server.Local(QStringLiteral("r/") + name))) << name.toStdString() << text;
        if (c.alsoExpect) c.alsoExpect(server);
    }
    ResetCommandState();
}

// --- The backend -----------------------------------------------------------------------

class Backend : public FtpModify {
protected:
    void SetUp() override
    {
        FtpModify::SetUp();
        pane.Connect();
        // cmd works on the fixture's connected pane, remote to remote.
        cmd.Connection = &pane;
        cmd.Direction = TCmdFtp::TDirection::SrcRemote_DstRemote;
    }
    // The entry as a listing would hand it to Modify: a name and a mode text, with the other two
    // texts left empty.
    kelnor::FileData Entry(const QString& name, const QString& mode)
    {
        kelnor::FileData e;
        e.SetName(name);
        e.SetRemoteTexts(mode, {}, {});
        return e;
    }
    Answers answers;
    // cmd posts its refresh requests to window as appevent::RefreshPanes.
    TCmdFtp cmd{&window, appevent::RefreshPanes};
};

TEST_F(Backend, ModifyChangesPermissionAndNameOfOneEntry)
{
    server.MakeFile(QStringLiteral("o/m.txt"), "x");
    // 04644 lists as "-rwSr--r--", which is setuid without owner execute.
    SetMode(QStringLiteral("o/m.txt"), 04644);
    kelnor::FileData e = Entry(QStringLiteral("m.txt"), QStringLiteral("-rwSr--r--"));
    FtpModifyQuestion asked;
    // The question is kept to check what the dialog was shown. The answer asks for mode 4640 and
    // the new name n.txt.
    answers.Modify = [&](FtpModifyQuestion& q) {
        asked = q;
        q.PermissionChanged = true;
        q.PermissionText = QStringLiteral("4640");
        q.NameChanged = true;
        q.Name = QStringLiteral("n.txt");
        return true;
    };
    EXPECT_TRUE(cmd.Modify(QStringLiteral("/o"), &e));
    // Posted events are delivered here so the refresh reaches window before the checks.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(asked.Name, QStringLiteral("m.txt"));
    EXPECT_EQ(asked.Mode, QStringLiteral("-rwSr--r--"));
    // The renamed entry has 04640, with the special bit taken from the four digits.
    EXPECT_EQ(Mode(QStringLiteral("o/n.txt")), 04640u);
    EXPECT_FALSE(Exists(QStringLiteral("o/m.txt")));
    EXPECT_EQ(window.Panes, std::vector<quintptr>{1});
}

TEST_F(Backend, ModifyRefusesUnknownBitsBadNamesAndExistingTargets)
{
    server.MakeFile(QStringLiteral("o/m.txt"), "x");
    server.MakeFile(QStringLiteral("o/taken"), "t");
    SetMode(QStringLiteral("o/m.txt"), 0644);
    // No mode is listed for the entry.
    kelnor::FileData e = Entry(QStringLiteral("m.txt"), QString());
    struct Case {
        const char* what;
        bool permission;
        const char* text;
        bool rename;
        const char* name;
        bool ok;
    } cases[] = {
        {"bits left unknown", true, "0?40", false, "", false},
        {"a name with a folder", false, "", true, "../m.txt", false},
        {"an existing name", false, "", true, "taken", false},
        {"the same name again", false, "", true, "m.txt", true},
        {"nothing clicked", false, "", false, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.Panes.clear();
        answers.Modify = [&](FtpModifyQuestion& q) {
            q.PermissionChanged = c.permission;
            q.PermissionText = QString::fromLatin1(c.text);
            q.NameChanged = c.rename;
            if (c.rename) q.Name = QString::fromUtf8(c.name);
            return true;
        };
        // The folder is given with a trailing slash here.
        EXPECT_EQ(cmd.Modify(QStringLiteral("/o/"), &e), c.ok);
        QCoreApplication::sendPostedEvents();
        // In every case the mode and "taken" stay as they were and no refresh is asked for. This
        // holds also where Modify answers true because nothing changes.
        EXPECT_EQ(Mode(QStringLiteral("o/m.txt")), 0644u);
        EXPECT_EQ(server.Read(QStringLiteral("o/taken")), QByteArray("t"));
        EXPECT_TRUE(window.Panes.empty());
    }
    // The "../m.txt" rename put nothing at the server's root.
    EXPECT_FALSE(Exists(QStringLiteral("m.txt")));

    // A declined dialog makes Modify return false. With the pane disconnected, Modify throws.
    answers.Modify = [](FtpModifyQuestion&) { return false; };
    EXPECT_FALSE(cmd.Modify(QStringLiteral("/o"), &e));
    pane.Disconnect();
    EXPECT_THROW(cmd.Modify(QStringLiteral("/o"), &e), Exception);
}

// The server's CHMOD follows a link: neither modify sends one for a link any
// listing marks, and both say why in the same words; a folder gets its mode.
TEST_F(Backend, ModifyGivesALinkNoModeAsTheBulkModifyDoes)
{
    server.MakeDir(QStringLiteral("outside/odir"));
    server.MakeDir(QStringLiteral("o/real"));
    SetMode(QStringLiteral("outside/odir"), 0755);
    // ldir is a link to a folder outside o.
    ASSERT_EQ(::symlink("../outside/odir", platform::ToNativeName(server.Local(QStringLiteral("o/ldir"))).c_str()), 0);
    const QString refusal = QStringLiteral("失敗: シンボリックリンクのパーミッションは変更できません");
    struct Row {
        const char* what;
        bool mlsd;
        const char* name;
        const char* mode; // as the pane shows it
        bool ok;
    } rows[] = {
        {"a link the pane's LIST marks", false, "ldir", "lrwxrwxrwx", false},
        // pyftpdlib's MLSD follows links.
        {"a link the pane's MLSD shows as a folder", true, "ldir", "d", false},
        {"a folder", true, "real", "d", true},
    };
    // Every row asks for 0700.
    answers.Modify = [](FtpModifyQuestion& q) {
        q.PermissionChanged = true;
        q.PermissionText = QStringLiteral("0700");
        return true;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetMode(QStringLiteral("o/real"), 0755);
        // The rows with mlsd set list with MLSD, which on pyftpdlib shows the link as a folder,
        // "d".
        pane.UseMLIS = row.mlsd;
        kelnor::FileData e = Entry(QString::fromLatin1(row.name), QString::fromLatin1(row.mode));
        const qsizetype before = log.Lines().size();
        EXPECT_EQ(cmd.Modify(QStringLiteral("/o"), &e), row.ok);
        const QString text = log.Lines().mid(before).join(u'\n');
        // The link's target keeps 0755 in every row.
        EXPECT_EQ(Mode(QStringLiteral("outside/odir")), 0755u) << text.toStdString();
        EXPECT_EQ(Mode(QStringLiteral("o/real")), row.ok ? 0700u : 0755u);
        // The refusal line appears only for the two link rows.
        EXPECT_EQ(text.contains(QStringLiteral("ModifyFtp(Permission): ldir .... ") + refusal), !row.ok)
            << text.toStdString();
    }

    FtpModifyAllSettings s;
    s.ChangePermission = true;
    s.SetMask = 0700;
    s.ClearMask = 0077;
    const qsizetype before = log.Lines().size();
    EXPECT_FALSE(ModifyAll({QStringLiteral("/o/ldir")}, s));
    // The bulk worker logs the same refusal words under its own prefix.
    EXPECT_TRUE(log.Lines().mid(before).join(u'\n').contains(QStringLiteral("FtpModify(Permission): ldir .... ") +
                                                              refusal));
    EXPECT_EQ(Mode(QStringLiteral("outside/odir")), 0755u);
}

TEST_F(Backend, ModifyAllStartsAWorkerOnlyWithSomethingToDo)
{
    server.MakeFile(QStringLiteral("o/a1"), "x");
    SetMode(QStringLiteral("o/a1"), 0600);
    const QStringList one{QStringLiteral("/o/a1")};
    int asked = 0;
    FtpModifyAllQuestion answer;
    // Each call copies answer into the question, so every change to answer below shapes the next
    // call.
    answers.ModifyAll = [&](FtpModifyAllQuestion& q) {
        ++asked;
        q = answer;
        return true;
    };
    answer.Settings.ChangePermission = true;
    answer.Settings.SetMask = 0060;
    answer.Settings.ExecFile = answer.Settings.ExecDir = false;
    // ExecFile and ExecDir are both off, so nothing is a target.
    EXPECT_TRUE(cmd.ModifyAll(true, one));
    answer.Settings.ExecFile = true;
    answer.Settings.ChangePermission = false;
    // ChangePermission is off, so there is nothing to change. Both calls ask the dialog yet start
    // no worker: no progress window, and the mode stays 0600.
    EXPECT_TRUE(cmd.ModifyAll(true, one));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(answers.ProgressShown, 0);
    EXPECT_EQ(Mode(QStringLiteral("o/a1")), 0600u);

    answer.Settings.ChangePermission = true;
    // With ChangePermission and ExecFile on, the worker runs behind one progress window: 0600 |
    // 0060 = 0660.
    EXPECT_TRUE(cmd.ModifyAll(true, one));
    EXPECT_EQ(answers.ProgressShown, 1);
    EXPECT_EQ(Mode(QStringLiteral("o/a1")), 0660u);

    // Without a connection, both ModifyAll and Search throw.
    cmd.Connection = nullptr;
    EXPECT_THROW(cmd.ModifyAll(true, one), Exception);
    EXPECT_THROW(cmd.Search(true, one, nullptr), Exception);
}

TEST_F(Backend, SearchRunsBehindTheProgressWindowWhenSynchronous)
{
    server.MakeFile(QStringLiteral("o/a.txt"), "x");
    FindCriteria all;
    // A synchronous search shows one progress window and delivers its hit to window.
    EXPECT_TRUE(cmd.Search(true, {QStringLiteral("/o/a.txt")}, &all));
    EXPECT_EQ(answers.ProgressShown, 1);
    EXPECT_EQ(window.Hits, QStringList{QStringLiteral("ftp://user@127.0.0.1:%1/o/a.txt").arg(server.Port())});
}

} // namespace
