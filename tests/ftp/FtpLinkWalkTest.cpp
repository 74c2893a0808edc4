// The FTP walks go into every folder the server lists, never into a link a
// listing marks, and never back up into a folder above them, however the
// server lists; they never take a listing the server cut short for the
// folder, and fail where no data connection opens; against pyftpdlib in
// the listing styles of common servers, with the server's disk as the
// verdict.
#include "FtpWorkerFixture.h"

#include "foundation/FtpModifyQuestions.h"
#include "foundation/ModifyAllParams.h"
#include "foundation/OperationOptions.h"
#include "ftp/DirSearchFtp.h"
#include "ftp/FtpCalcDir.h"
#include "ftp/FtpDelete.h"
#include "ftp/FtpDownload.h"
#include "ftp/FtpDownloadMove.h"
#include "ftp/FtpModifyAll.h"
#include "ftp/FtpMove.h"
#include "ftp/FtpSearch.h"
#include "platform/NativeName.h"

#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace {

struct Style {
    const char* Name;
    QStringList ServerOptions;
    bool UseMlsd;
    const char* ListOptions;
    // Some listing the walks that change things read marks a link as one. A
    // DOS listing cannot: a link to a folder elsewhere is a folder to every
    // client, and only one back up is told (the limit the architecture
    // notes), so ldir's target is no verdict there.
    bool MarksLinks;
    // How a walk that takes the listing's word (download, search) meets
    // the loop: never (a link), or as a folder that repeats one above it.
    const char* LoopNote;
};

const char* const kLoopNote =
    "上位のフォルダ /top/sel と同じ一覧が下の階層でも続くため入りません(循環と見分けられません)";

void PrintTo(const Style& s, std::ostream* os) { *os << s.Name; }

const Style kStyles[] = {
    {.Name = "list", .ServerOptions = {}, .UseMlsd = false, .ListOptions = "", .MarksLinks = true, .LoopNote = nullptr},
    // A server that passes the site's default "-alL" on to its listing.
    {.Name = "list_L",
     .ServerOptions = {QStringLiteral("--list-follows-links")},
     .UseMlsd = false,
     .ListOptions = "-alL",
     .MarksLinks = true,
     .LoopNote = kLoopNote},
    {.Name = "dos", .ServerOptions = {QStringLiteral("--dos-list")}, .UseMlsd = false, .ListOptions = "",
     .MarksLinks = false, .LoopNote = kLoopNote},
    // MLSD wanted, and the server has none: its LIST gets the site's options.
    {.Name = "mlsd_wanted_list_L",
     .ServerOptions = {QStringLiteral("--list-follows-links"), QStringLiteral("--no-mlst")},
     .UseMlsd = true,
     .ListOptions = "-alL",
     .MarksLinks = true,
     .LoopNote = kLoopNote},
    // pyftpdlib answers MLSD by following links: "type=dir" for ldir and loop.
    {.Name = "mlsd", .ServerOptions = {}, .UseMlsd = true, .ListOptions = "", .MarksLinks = true,
     .LoopNote = kLoopNote},
};

class LinkWalks : public ::testing::TestWithParam<Style> {
protected:
    LinkWalks() : server(GetParam().ServerOptions) {}

    void SetUp() override
    {
        EnsureTestApp();
        ResetCommandState();
        ASSERT_GT(server.Port(), 0);
        server.Configure(pane);
        pane.UseMLIS = GetParam().UseMlsd;
        pane.ListOpt = QString::fromLatin1(GetParam().ListOptions);
    }
    void TearDown() override { ResetCommandState(); }

    // top/sel holds a file, a folder, a link to a folder outside, a link to
    // a file outside and a link to itself.
    void MakeTree()
    {
        QDir(server.Root()).removeRecursively();
        QDir().mkpath(server.Root());
        server.MakeFile(QStringLiteral("top/sel/f.txt"), "f");
        server.MakeFile(QStringLiteral("top/sel/dir/in.txt"), "in");
        server.MakeFile(QStringLiteral("outside/o.txt"), "precious");
        server.MakeFile(QStringLiteral("outside/odir/p.txt"), "precious too");
        server.MakeDir(QStringLiteral("dst"));
        Link(QStringLiteral("../../outside/odir"), QStringLiteral("top/sel/ldir"));
        Link(QStringLiteral("../../outside/o.txt"), QStringLiteral("top/sel/lfile.txt"));
        Link(QStringLiteral("."), QStringLiteral("top/sel/loop"));
        outsideModes = {Mode(QStringLiteral("outside")), Mode(QStringLiteral("outside/o.txt")),
                        Mode(QStringLiteral("outside/odir")), Mode(QStringLiteral("outside/odir/p.txt"))};
    }
    void Link(const QString& target, const QString& rel) const
    {
        ASSERT_EQ(::symlink(platform::ToNativeName(target).c_str(), platform::ToNativeName(server.Local(rel)).c_str()),
                  0);
    }
    unsigned Mode(const QString& rel) const
    {
        struct stat st {};
        if (::lstat(platform::ToNativeName(server.Local(rel)).c_str(), &st) != 0) return 0xFFFFFFFF;
        return st.st_mode & 07777;
    }
    void ExpectOutsideUntouched() const
    {
        EXPECT_EQ(server.Read(QStringLiteral("outside/o.txt")), QByteArray("precious"));
        EXPECT_EQ(Mode(QStringLiteral("outside")), outsideModes[0]);
        // A CHMOD of lfile.txt, a plain file to a DOS listing, follows it.
        if (!GetParam().MarksLinks) return;
        EXPECT_EQ(Mode(QStringLiteral("outside/o.txt")), outsideModes[1]);
        EXPECT_EQ(server.Read(QStringLiteral("outside/odir/p.txt")), QByteArray("precious too"));
        EXPECT_EQ(Mode(QStringLiteral("outside/odir")), outsideModes[2]);
        EXPECT_EQ(Mode(QStringLiteral("outside/odir/p.txt")), outsideModes[3]);
    }
    bool Exists(const QString& rel) const { return QFileInfo::exists(server.Local(rel)); }
    static QByteArray ReadLocal(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QString LogText() { return log.Lines().join(u'\n'); }

    CapturedLog log;
    FtpServer server;
    TFtpEx pane;
    QTemporaryDir dir;
    std::vector<unsigned> outsideModes;
};

const QString kSel = QStringLiteral("/top/sel");

// Where no listing marks them, DELE takes the links away before the walk
// would go into them: a folder refuses it.
TEST_P(LinkWalks, DeleteRemovesLinksNotWhatTheyPointAt)
{
    MakeTree();
    TFtpDelete w(&pane, {kSel}, nullptr, nullptr, CurrentOperationContext());
    RunWorker(w);
    ExpectOutsideUntouched();
    EXPECT_EQ(server.Read(QStringLiteral("outside/odir/p.txt")), QByteArray("precious too"));
    EXPECT_TRUE(w.Succeeded) << LogText().toStdString();
    EXPECT_FALSE(Exists(QStringLiteral("top/sel")));
}

TEST_P(LinkWalks, FilteredMoveWithinTheServerLeavesWhatLinksPointAt)
{
    MakeTree();
    FindCriteria txt;
    txt.FilePattern = QStringLiteral("*.txt");
    TFtpMove w(&pane, {kSel}, {QStringLiteral("/dst/sel")}, &txt, nullptr, mr::YesToAll, CurrentOperationContext());
    RunWorker(w);
    ExpectOutsideUntouched();
    if (GetParam().MarksLinks) {
        EXPECT_FALSE(Exists(QStringLiteral("dst/sel/ldir/p.txt")));
    }
    EXPECT_EQ(server.Read(QStringLiteral("dst/sel/f.txt")), QByteArray("f"));
    EXPECT_EQ(server.Read(QStringLiteral("dst/sel/dir/in.txt")), QByteArray("in"));
}

TEST_P(LinkWalks, DownloadMoveTakesNothingFromOutside)
{
    MakeTree();
    TFtpDownloadMove w(&pane, {kSel}, {dir.path() + QStringLiteral("/sel")}, nullptr, nullptr, mr::YesToAll,
                       CurrentOperationContext());
    RunWorker(w);
    ExpectOutsideUntouched();
    // The link to a folder is declined by name and the rest moved (a DOS
    // listing shows it as a folder; the loop is cut there): the operation
    // fails at its end.
    EXPECT_FALSE(w.Succeeded);
    EXPECT_EQ(ReadLocal(dir.path() + QStringLiteral("/sel/dir/in.txt")), QByteArray("in"));
    EXPECT_FALSE(Exists(QStringLiteral("top/sel/dir/in.txt")));
    if (GetParam().MarksLinks) {
        EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/sel/ldir/p.txt")));
        EXPECT_TRUE(LogText().contains(
            QStringLiteral("FtpDownload: ldir .... 失敗: フォルダへのリンクのためダウンロードしません")))
            << LogText().toStdString();
    }
}

TEST_P(LinkWalks, FolderSizeCountsLinksAsFiles)
{
    MakeTree();
    TFtpCalcDir w(&pane, {kSel}, CurrentOperationContext());
    RunWorker(w);
    // "Total" with the files and folders counted.
    QStringList total;
    for (const QString& line : log.Lines())
        if (line.startsWith(QStringLiteral("Total "))) total = line.split(u' ', Qt::SkipEmptyParts);
    ASSERT_GE(total.size(), 4) << LogText().toStdString();
    if (GetParam().MarksLinks) {
        // sel and dir; f.txt, in.txt and the three links, each its own size
        // (the length of what it points at), never its target's.
        EXPECT_EQ(total[1], QStringLiteral("5"));
        EXPECT_EQ(total[2], QStringLiteral("2"));
        const int links = int(qstrlen("../../outside/odir") + qstrlen("../../outside/o.txt") + qstrlen("."));
        EXPECT_EQ(total.last(), QStringLiteral("(%1)").arg(1 + 2 + links)) << LogText().toStdString();
        EXPECT_TRUE(w.Succeeded);
    } else {
        // ldir is a folder to the listing; the loop is counted as a folder
        // whose contents are not, marked and named.
        EXPECT_EQ(total[1], QStringLiteral("4")) << LogText().toStdString();
        EXPECT_EQ(total[2], QStringLiteral("4"));
        EXPECT_TRUE(total.last().endsWith(u'*'));
        EXPECT_TRUE(LogText().contains(
            QStringLiteral("* 入らなかったフォルダ (中身は数えていません): /top/sel/loop: ") + QString::fromUtf8(kLoopNote)))
            << LogText().toStdString();
        EXPECT_FALSE(w.Succeeded);
    }
}

TEST_P(LinkWalks, BulkModifyGivesNoLinkAMode)
{
    MakeTree();
    FtpModifyAllSettings s;
    s.SubDir = true;
    s.ExecDir = false;
    s.ChangePermission = true;
    s.SetMask = 0444;
    s.ClearMask = 0333; // all nine bits named: nothing of the old mode is needed
    TFtpModifyAll w(&pane, {kSel}, s, {}, CurrentOperationContext());
    RunWorker(w);
    ExpectOutsideUntouched();
    EXPECT_FALSE(w.Succeeded);
    // A link is called one only where a listing says so.
    EXPECT_EQ(LogText().contains(QStringLiteral("シンボリックリンクのパーミッションは変更できません")),
              GetParam().MarksLinks)
        << LogText().toStdString();
    EXPECT_EQ(Mode(QStringLiteral("top/sel/f.txt")), 0444u);
    EXPECT_EQ(Mode(QStringLiteral("top/sel/dir/in.txt")), 0444u);
}

// The walks that enter what the listing calls a folder end at the loop,
// name it and fail, and still walk the real subfolder.
TEST_P(LinkWalks, CopyAndSearchEndAtTheLoopAndWalkTheRealFolder)
{
    MakeTree();
    const QString local = dir.path() + QStringLiteral("/sel");
    TFtpDownload download(&pane, {kSel}, {local}, nullptr, nullptr, mr::YesToAll, CurrentOperationContext());
    RunWorker(download);
    const QString downloadLog = LogText();
    FindCriteria all;
    TFtpSearch search(&pane, {kSel}, &all, CurrentOperationContext());
    RunWorker(search);
    const QString searchLog = LogText().mid(downloadLog.size());

    EXPECT_EQ(ReadLocal(local + QStringLiteral("/dir/in.txt")), QByteArray("in"));
    EXPECT_TRUE(searchLog.contains(QStringLiteral("sel/dir/in.txt"))) << searchLog.toStdString();
    ExpectOutsideUntouched();
    if (const char* note = GetParam().LoopNote) {
        // Cut at the first loop, named, and reported.
        const QString cut = QStringLiteral("List: /top/sel/loop .... 失敗: ") + QString::fromUtf8(note);
        EXPECT_TRUE(downloadLog.contains(cut)) << downloadLog.toStdString();
        EXPECT_TRUE(searchLog.contains(cut)) << searchLog.toStdString();
        EXPECT_FALSE(download.Succeeded);
        EXPECT_FALSE(search.Succeeded);
        EXPECT_FALSE(downloadLog.contains(QStringLiteral("loop/loop"))) << downloadLog.toStdString();
        EXPECT_FALSE(searchLog.contains(QStringLiteral("loop/loop"))) << searchLog.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, LinkWalks, ::testing::ValuesIn(kStyles),
                         [](const ::testing::TestParamInfo<Style>& info) { return std::string(info.param.Name); });

// A real tree deeper than any walk goes: the folder past the bound is
// passed over, named and reported; everything above it is walked. Its
// folders have names of their own: a chain of like folders this deep
// cannot be told from a loop.
class DeepTree : public FtpWorkerTest {};

TEST_F(DeepTree, FolderPastTheDepthBoundIsReportedNotSilentlyCut)
{
    QString deepest = QStringLiteral("deep");
    // "deep" is the first level.
    for (int i = 1; i < ftpsearch::kMaxWalkDepth; ++i) deepest += QStringLiteral("/d%1").arg(i);
    server.MakeFile(deepest + QStringLiteral("/last.txt"), "last in bound");
    server.MakeFile(deepest + QStringLiteral("/d/below.txt"), "past the bound");
    FindCriteria all;
    TFtpSearch search(&pane, {QStringLiteral("/deep")}, &all, CurrentOperationContext());
    RunWorker(search);
    const QString text = LogText();
    EXPECT_FALSE(search.Succeeded);
    EXPECT_TRUE(text.contains(QStringLiteral("List: /%1/d .... 失敗: フォルダの階層が深すぎるため入りません(64階層まで)")
                                  .arg(deepest)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("last.txt"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("below.txt"))) << text.toStdString();
}


// --- Each folder walk on servers whose listings cannot mark a link ----------------------

// The operations a row runs, each with the worker of the program.
enum class Op {
    Delete,
    DeleteTxt,
    MoveOnto,
    MoveTxt,
    MoveWithoutGit,
    Download,
    DownloadMove,
    Size,
    Modify,
    Search,
    Upload,
    UploadMove
};

struct Site {
    const char* Name;
    QStringList ServerOptions;
    bool UseMlsd;
};

// What an operation left: its result, and the size table where it made one.
struct Outcome {
    bool Succeeded = false;
    QStringList Log;
};

class SiteWalks : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApp();
        ResetCommandState();
    }
    void TearDown() override { ResetCommandState(); }

    Outcome Run(Op op, TFtpEx& pane, const QString& source, const QString& destination)
    {
        return Run(op, pane, QStringList{source}, QStringList{destination});
    }
    Outcome Run(Op op, TFtpEx& pane, const QStringList& sources, const QStringList& destinations)
    {
        const qsizetype before = log.Lines().size();
        FindCriteria txt;
        txt.FilePattern = QStringLiteral("*.txt");
        FindCriteria withoutGit;
        withoutGit.ExcDirPattern = QStringLiteral(".git");
        const FindCriteria everything; // a search hits every file and folder
        const auto ctx = CurrentOperationContext();
        CopyOptions copy;
        copy.ConfrictMode = Conflict;
        MoveOptions move;
        move.ConfrictMode = Conflict;
        std::unique_ptr<TFileOperationThread> w;
        switch (op) {
        case Op::Delete: w = std::make_unique<TFtpDelete>(&pane, sources, nullptr, nullptr, ctx); break;
        case Op::DeleteTxt: w = std::make_unique<TFtpDelete>(&pane, sources, &txt, nullptr, ctx); break;
        case Op::MoveOnto:
            w = std::make_unique<TFtpMove>(&pane, sources, destinations, nullptr, &move, LastAnswer, ctx);
            break;
        case Op::MoveTxt:
            w = std::make_unique<TFtpMove>(&pane, sources, destinations, &txt, nullptr, mr::YesToAll, ctx);
            break;
        case Op::MoveWithoutGit:
            w = std::make_unique<TFtpMove>(&pane, sources, destinations, &withoutGit, nullptr,
                                           mr::YesToAll, ctx);
            break;
        case Op::Download:
            w = std::make_unique<TFtpDownload>(&pane, sources, destinations, nullptr, &copy, LastAnswer, ctx);
            break;
        case Op::DownloadMove:
            w = std::make_unique<TFtpDownloadMove>(&pane, sources, destinations, nullptr, &move, LastAnswer, ctx);
            break;
        case Op::Search: w = std::make_unique<TFtpSearch>(&pane, sources, &everything, ctx); break;
        case Op::Upload:
            w = std::make_unique<TFtpUpload>(&pane, sources, destinations, nullptr, &copy, LastAnswer, ctx);
            break;
        case Op::UploadMove:
            w = std::make_unique<TFtpUploadMove>(&pane, sources, destinations, nullptr, &move, LastAnswer, ctx);
            break;
        case Op::Size: w = std::make_unique<TFtpCalcDir>(&pane, sources, ctx); break;
        case Op::Modify: {
            FtpModifyAllSettings s;
            s.SubDir = true;
            s.ExecDir = false;
            s.ChangePermission = true;
            s.SetMask = 0600;
            s.ClearMask = 0177; // all nine bits named: no mode needs reading
            w = std::make_unique<TFtpModifyAll>(&pane, sources, s, ModifyAllParams{}, ctx);
            break;
        }
        }
        RunWorker(*w);
        return {w->Succeeded, log.Lines().mid(before)};
    }
    // Run on a pane of server's, MLSD as useMlsd, "<local>" in destination
    // standing for local.
    Outcome RunOn(const FtpServer& server, Op op, bool useMlsd, const QString& source, const char* destination,
                  const QString& local)
    {
        TFtpEx pane;
        server.Configure(pane);
        pane.UseMLIS = useMlsd;
        return Run(op, pane, source, QString::fromLatin1(destination).replace(QStringLiteral("<local>"), local));
    }
    static unsigned Mode(const FtpServer& server, const QString& rel)
    {
        struct stat st {};
        if (::lstat(platform::ToNativeName(server.Local(rel)).c_str(), &st) != 0) return 0xFFFFFFFF;
        return st.st_mode & 07777;
    }
    static void Link(const FtpServer& server, const QString& target, const QString& rel)
    {
        ASSERT_EQ(::symlink(platform::ToNativeName(target).c_str(), platform::ToNativeName(server.Local(rel)).c_str()),
                  0);
    }
    static void Reset(const FtpServer& server)
    {
        QDir(server.Root()).removeRecursively();
        QDir().mkpath(server.Root());
    }

    // The server's disk holds tree alone.
    static void Plant(const FtpServer& server, const Tree& tree)
    {
        Reset(server);
        for (const auto& [rel, data] : tree)
            if (data == "<dir>") server.MakeDir(rel);
            else server.MakeFile(rel, data);
    }

    CapturedLog log;
    // The conflict mode of the jobs that copy or move, and the first
    // remembered answer (YesToAll: the mode without a question).
    int Conflict = ConfrictNothing;
    int LastAnswer = mr::YesToAll;
};

const Site kUnmarkingSites[] = {
    {.Name = "dos", .ServerOptions = {QStringLiteral("--dos-list")}, .UseMlsd = false},
    // MLSD lists ".git"; the LIST beside it, which would mark links, leaves
    // it out whatever its options.
    {.Name = "mlst_list_without_dots", .ServerOptions = {QStringLiteral("--list-without-dot-names")}, .UseMlsd = true},
};

QByteArray ReadLocalFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

Tree Without(Tree tree, const QStringList& gone)
{
    for (const QString& rel : gone) tree.erase(rel);
    return tree;
}

TEST_F(SiteWalks, EveryFolderWalkWorksWhereNoListingMarksLinks)
{
    const Tree start{{"dst", "<dir>"},
                     {"dst/proj", "<dir>"},
                     {"dst/proj/old.txt", "o"},
                     {"work", "<dir>"},
                     {"work/proj", "<dir>"},
                     {"work/proj/.git", "<dir>"},
                     {"work/proj/.git/HEAD", "h"},
                     {"work/proj/.git/info.txt", "i"},
                     {"work/proj/notes.txt", "n"},
                     {"work/proj/src", "<dir>"},
                     {"work/proj/src/a.txt", "a"},
                     {"work/proj/src/b.c", "b"}};
    const QStringList proj{"work/proj", "work/proj/.git", "work/proj/.git/HEAD", "work/proj/.git/info.txt",
                           "work/proj/notes.txt", "work/proj/src", "work/proj/src/a.txt", "work/proj/src/b.c"};
    Tree merged = Without(start, proj);
    merged.insert({{"dst/proj/.git", "<dir>"}, {"dst/proj/.git/HEAD", "h"}, {"dst/proj/.git/info.txt", "i"},
                   {"dst/proj/notes.txt", "n"}, {"dst/proj/src", "<dir>"}, {"dst/proj/src/a.txt", "a"},
                   {"dst/proj/src/b.c", "b"}});
    Tree txtMoved = Without(start, {"work/proj/.git/info.txt", "work/proj/notes.txt", "work/proj/src/a.txt"});
    txtMoved.insert({{"dst/new", "<dir>"}, {"dst/new/.git", "<dir>"}, {"dst/new/.git/info.txt", "i"},
                     {"dst/new/notes.txt", "n"}, {"dst/new/src", "<dir>"}, {"dst/new/src/a.txt", "a"}});
    Tree gitKept = Without(start, {"work/proj/notes.txt", "work/proj/src", "work/proj/src/a.txt", "work/proj/src/b.c"});
    gitKept.insert({{"dst/new", "<dir>"}, {"dst/new/notes.txt", "n"}, {"dst/new/src", "<dir>"},
                    {"dst/new/src/a.txt", "a"}, {"dst/new/src/b.c", "b"}});
    const Tree local{{"proj", "<dir>"},          {"proj/.git", "<dir>"},   {"proj/.git/HEAD", "h"},
                     {"proj/.git/info.txt", "i"}, {"proj/notes.txt", "n"}, {"proj/src", "<dir>"},
                     {"proj/src/a.txt", "a"},     {"proj/src/b.c", "b"}};
    struct Row {
        const char* Name;
        Op Operation;
        const char* Destination;
        Tree Server;
        Tree Local;
    };
    const Row rows[] = {
        {"delete", Op::Delete, "", Without(start, proj), {}},
        {"delete *.txt", Op::DeleteTxt, "",
         Without(start, {"work/proj/.git/info.txt", "work/proj/notes.txt", "work/proj/src/a.txt"}), {}},
        {"move onto a folder that is there", Op::MoveOnto, "/dst/proj", merged, {}},
        {"move *.txt", Op::MoveTxt, "/dst/new", txtMoved, {}},
        {"move leaving .git", Op::MoveWithoutGit, "/dst/new", gitKept, {}},
        {"download-move", Op::DownloadMove, "<local>/proj", Without(start, proj), local},
        {"size", Op::Size, "", start, {}},
        {"modify", Op::Modify, "", start, {}},
    };
    for (const Site& site : kUnmarkingSites) {
        FtpServer server(site.ServerOptions);
        ASSERT_GT(server.Port(), 0);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(site.Name) + ": " + row.Name);
            Plant(server, start);
            QTemporaryDir dir;
            TFtpEx pane;
            server.Configure(pane);
            pane.UseMLIS = site.UseMlsd;
            const QString destination = QString::fromLatin1(row.Destination).replace(QStringLiteral("<local>"), dir.path());
            const Outcome out = Run(row.Operation, pane, QStringLiteral("/work/proj"), destination);
            const std::string text = out.Log.join(u'\n').toStdString();
            EXPECT_TRUE(out.Succeeded) << text;
            EXPECT_EQ(TreeOf(server.Root()), row.Server) << text;
            EXPECT_EQ(TreeOf(dir.path()), row.Local);
            if (row.Operation == Op::Size) {
                EXPECT_TRUE(out.Log.contains(TDirFtpCalcDir::DataRow(QStringLiteral("proj"), 5, 2, 5))) << text;
            }
            if (row.Operation == Op::Modify) {
                for (const char* f : {"work/proj/.git/HEAD", "work/proj/notes.txt", "work/proj/src/b.c"})
                    EXPECT_EQ(Mode(server, QString::fromLatin1(f)), 0600u) << f;
            }
        }
    }
}

// --- A listing the server cut short --------------------------------------------------------

// A server that stops LIST and MLSD at 5 names and says so only in its
// final reply, as Pure-FTPd does at 10,000: no walk takes the part for the
// folder. Each fails the folder's item in the server's words and leaves
// the folder's files as they were (nothing copied, moved, removed, counted,
// found or changed there, and no empty local folder made for it stays,
// while one that was there before does); the upload finds a file past the
// cut by its own name and sends nothing for it.
TEST_F(SiteWalks, AListingTheServerCutShortIsNeverTakenForTheFolder)
{
    const QString commands = QDir::temp().filePath(QStringLiteral("vesk2-cut-listing-%1.log").arg(::getpid()));
    struct Row {
        const char* Name;
        Op Operation;
        bool UseMlsd;
        const char* Source;
        const char* Destination;
        bool Succeeds;
        Tree LocalMade = {}; // besides what was there
    };
    const Row rows[] = {
        {"copy", Op::Download, false, "/big", "<local>/big", false},
        {"copy into a folder that is there", Op::Download, false, "/big", "<local>/there", false},
        {"copy of a folder holding it", Op::Download, false, "/holder", "<local>/holder", false,
         {{"holder", "<dir>"}, {"holder/a.txt", "a"}}},
        {"copy, MLSD", Op::Download, true, "/big", "<local>/big", false},
        {"download-move", Op::DownloadMove, false, "/big", "<local>/big", false},
        {"move onto a folder that is there", Op::MoveOnto, false, "/big", "/dst/big", false},
        {"delete", Op::Delete, false, "/big", "", false},
        {"delete, MLSD", Op::Delete, true, "/big", "", false},
        {"size", Op::Size, false, "/big", "", false},
        {"search", Op::Search, false, "/big", "", false},
        {"bulk modify", Op::Modify, false, "/big", "", false},
        // f7.txt lies past the cut: kept, as the mode says, and never sent.
        {"upload of a file past the cut", Op::Upload, false, "<local>/f7.txt", "/big/f7.txt", true},
        {"upload of a file past the cut, MLSD", Op::Upload, true, "<local>/f7.txt", "/big/f7.txt", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        QFile::remove(commands);
        FtpServer server({QStringLiteral("--list-cap"), QStringLiteral("5"), QStringLiteral("--command-log"), commands});
        ASSERT_GT(server.Port(), 0);
        for (int i = 0; i < 8; ++i) server.MakeFile(QStringLiteral("big/f%1.txt").arg(i), "theirs");
        for (int i = 0; i < 8; ++i) server.MakeFile(QStringLiteral("holder/big/f%1.txt").arg(i), "theirs");
        server.MakeFile(QStringLiteral("holder/a.txt"), "a");
        server.MakeDir(QStringLiteral("dst/big"));
        for (int i = 0; i < 8; ++i) ::chmod(platform::ToNativeName(server.Local(QStringLiteral("big/f%1.txt").arg(i))).c_str(), 0644);
        const Tree before = TreeOf(server.Root());
        QTemporaryDir dir;
        WriteFile(dir.path() + QStringLiteral("/f7.txt"), "ours");
        QDir(dir.path()).mkdir(QStringLiteral("there"));
        Tree localAfter = TreeOf(dir.path());
        localAfter.insert(row.LocalMade.begin(), row.LocalMade.end());
        TFtpEx pane;
        server.Configure(pane);
        pane.UseMLIS = row.UseMlsd;
        const auto local = [&](const char* path) {
            return QString::fromLatin1(path).replace(QStringLiteral("<local>"), dir.path());
        };
        const Outcome out = Run(row.Operation, pane, local(row.Source), local(row.Destination));
        const QString text = out.Log.join(u'\n');

        EXPECT_EQ(out.Succeeded, row.Succeeds) << text.toStdString();
        EXPECT_EQ(TreeOf(server.Root()), before) << text.toStdString();
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(Mode(server, QStringLiteral("big/f%1.txt").arg(i)), 0644u);
        EXPECT_EQ(TreeOf(dir.path()), localAfter) << text.toStdString();
        // The local folder made for the cut one, and taken back, is named.
        const QString made = QLatin1String(row.Source) == QLatin1String("/holder") ? local("<local>/holder/big")
                                                                                    : local(row.Destination);
        const bool takenBack = (row.Operation == Op::Download || row.Operation == Op::DownloadMove)
                               && !made.endsWith(QStringLiteral("/there"));
        EXPECT_EQ(text.contains(QStringLiteral("DelDir: %1 .... 成功").arg(made)), takenBack) << text.toStdString();
        if (row.Operation == Op::Search) {
            EXPECT_FALSE(text.contains(QStringLiteral("/big/f0.txt"))) << text.toStdString();
        }
        if (row.Operation == Op::Upload) {
            const QStringList taken = CommandsTaken(commands);
            EXPECT_FALSE(taken.filter(QStringLiteral("STOR")).size()) << taken.join(u'\n').toStdString();
            continue;
        }
        const QString cut = QLatin1String(row.Source) == QLatin1String("/holder") ? QStringLiteral("/holder/big")
                                                                                   : QString::fromLatin1(row.Source);
        EXPECT_TRUE(text.contains(QStringLiteral("List: %1 .... 失敗: 226-Options: -l").arg(cut))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Output truncated to 5 matches")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("フォルダの一覧は不完全です"))) << text.toStdString();
        if (row.Operation == Op::Size) {
            EXPECT_TRUE(out.Log.contains(TDirFtpCalcDir::DataRow(QStringLiteral("big"), 0, 0, 0, SizeCounted::Partly)))
                << text.toStdString();
        }
    }
    QFile::remove(commands);
}

// A server that names the folder it listed in its final reply, as FileZilla
// Server does ("226 Successfully transferred "/truncated-logs""): a folder
// whose path holds the word is listed whole, and every walk takes it so.
TEST_F(SiteWalks, AWholeListingWhoseReplyNamesTheFolderIsTakenWhole)
{
    const Tree start{{"dst", "<dir>"},
                     {"dst/old-Truncated-logs", "<dir>"},
                     {"logs", "<dir>"},
                     {"logs/old-Truncated-logs", "<dir>"},
                     {"logs/old-Truncated-logs/a.txt", "a"},
                     {"logs/old-Truncated-logs/truncated", "<dir>"},
                     {"logs/old-Truncated-logs/truncated/b.txt", "b"}};
    const QStringList moved{"logs/old-Truncated-logs", "logs/old-Truncated-logs/a.txt",
                            "logs/old-Truncated-logs/truncated", "logs/old-Truncated-logs/truncated/b.txt"};
    Tree movedWithin = Without(start, moved);
    movedWithin.insert({{"dst/old-Truncated-logs/a.txt", "a"},
                        {"dst/old-Truncated-logs/truncated", "<dir>"}, {"dst/old-Truncated-logs/truncated/b.txt", "b"}});
    const Tree local{{"old-Truncated-logs", "<dir>"},
                     {"old-Truncated-logs/a.txt", "a"},
                     {"old-Truncated-logs/truncated", "<dir>"},
                     {"old-Truncated-logs/truncated/b.txt", "b"}};
    struct Row {
        const char* Name;
        Op Operation;
        bool UseMlsd;
        const char* Destination;
        Tree Server;
        Tree Local;
    };
    const Row rows[] = {
        {"copy", Op::Download, false, "<local>/old-Truncated-logs", start, local},
        {"copy, MLSD", Op::Download, true, "<local>/old-Truncated-logs", start, local},
        {"download-move", Op::DownloadMove, false, "<local>/old-Truncated-logs", Without(start, moved), local},
        {"move onto a folder that is there", Op::MoveOnto, false, "/dst/old-Truncated-logs", movedWithin, {}},
        {"delete", Op::Delete, false, "", Without(start, moved), {}},
        {"size", Op::Size, false, "", start, {}},
        {"search", Op::Search, false, "", start, {}},
        {"bulk modify", Op::Modify, false, "", start, {}},
    };
    FtpServer server({QStringLiteral("--list-end-reply"), QStringLiteral("226 Successfully transferred \"%s\"")});
    ASSERT_GT(server.Port(), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        Plant(server, start);
        QTemporaryDir dir;
        const Outcome out = RunOn(server, row.Operation, row.UseMlsd, QStringLiteral("/logs/old-Truncated-logs"),
                                  row.Destination, dir.path());
        const QString text = out.Log.join(u'\n');

        EXPECT_TRUE(out.Succeeded) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("フォルダの一覧は不完全です"))) << text.toStdString();
        EXPECT_EQ(TreeOf(server.Root()), row.Server) << text.toStdString();
        EXPECT_EQ(TreeOf(dir.path()), row.Local);
        if (row.Operation == Op::Size) {
            EXPECT_TRUE(out.Log.contains(TDirFtpCalcDir::DataRow(QStringLiteral("old-Truncated-logs"), 2, 1, 2)))
                << text.toStdString();
        }
        if (row.Operation == Op::Modify) {
            EXPECT_EQ(Mode(server, QStringLiteral("logs/old-Truncated-logs/truncated/b.txt")), 0600u);
        }
    }
}

// Entries picked in a folder whose listing the server cut short: one in the
// part is dealt with, one past the cut fails alone in the server's words
// (never "not there"), and the job goes on past it.
TEST_F(SiteWalks, AnEntryPastTheCutFailsAloneAndTheRestGoesOn)
{
    for (const Op op : {Op::Delete, Op::Download, Op::Size}) {
        SCOPED_TRACE(int(op));
        FtpServer server({QStringLiteral("--list-cap"), QStringLiteral("5")});
        ASSERT_GT(server.Port(), 0);
        for (int i = 0; i < 8; ++i) server.MakeFile(QStringLiteral("big/f%1.txt").arg(i), "f");
        QTemporaryDir dir;
        TFtpEx pane;
        server.Configure(pane);
        const Outcome out = Run(op, pane, {QStringLiteral("/big/f7.txt"), QStringLiteral("/big/f1.txt")},
                                {dir.path() + QStringLiteral("/f7.txt"), dir.path() + QStringLiteral("/f1.txt")});
        const QString text = out.Log.join(u'\n');

        EXPECT_FALSE(out.Succeeded) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("List: /big/f7.txt .... 失敗: 226-Options: -l"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Output truncated to 5 matches"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("ファイルが存在しません"))) << text.toStdString();
        EXPECT_TRUE(QFileInfo::exists(server.Local(QStringLiteral("big/f7.txt"))));
        EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/f7.txt")));
        switch (op) {
        case Op::Delete: EXPECT_FALSE(QFileInfo::exists(server.Local(QStringLiteral("big/f1.txt")))); break;
        case Op::Download: EXPECT_EQ(ReadLocalFile(dir.path() + QStringLiteral("/f1.txt")), QByteArray("f")); break;
        default:
            EXPECT_TRUE(out.Log.contains(TDirFtpCalcDir::DataRow(QStringLiteral("[Current]"), 1, 0, 1)))
                << text.toStdString();
            break;
        }
    }
}

// --- A data connection that cannot be opened -------------------------------------------------

// A server that refuses passive mode (PASV and EPSV) with the site set to
// use it, or names a passive port that never answers, or refuses active
// mode (PORT and EPRT) with the site set to that, or answers every listing
// and transfer "425 Can't open data connection": every job fails with the
// cause the connection box gives, never taking the refusal for one of the
// folder or of the hidden upload name. Nothing is stored, removed or
// changed, and no conflict is asked about.
TEST_F(SiteWalks, AJobWhoseDataConnectionCannotOpenFailsWithWhy)
{
    enum class Fault { NoPassive, DeadPassive, NoActive, Answers425 };
    struct Kind {
        QStringList Options;
        bool Passive;
        QString Says;
    };
    const std::map<Fault, Kind> kinds{
        {Fault::NoPassive,
         {{QStringLiteral("--refuse"), QStringLiteral("PASV"), QStringLiteral("--refuse"), QStringLiteral("EPSV")},
          true,
          QStringLiteral("パッシブモードを拒否されました: 「Passiveモード」のチェックを外してください")}},
        {Fault::DeadPassive,
         {{QStringLiteral("--dead-passive")},
          true,
          QStringLiteral("タイムアウトしました (パッシブモードのデータ接続ができません: 「Passiveモード」のチェックを外してください)")}},
        {Fault::NoActive,
         {{QStringLiteral("--refuse"), QStringLiteral("PORT"), QStringLiteral("--refuse"), QStringLiteral("EPRT")},
          false,
          QStringLiteral("アクティブモードを拒否されました")}},
        {Fault::Answers425, {{QStringLiteral("--data-425")}, true, QStringLiteral("425 Can't open data connection.")}},
    };
    struct Row {
        const char* Name;
        Op Operation;
        int Mode;
        const char* Source;
        const char* Destination;
        Fault Server = Fault::NoPassive;
    };
    const Row rows[] = {
        {"upload, keep existing", Op::Upload, ConfrictNothing, "<local>/up", "/up"},
        {"upload, overwrite", Op::Upload, ConfrictOverwrite, "<local>/up", "/up"},
        {"upload, overwrite newer", Op::Upload, ConfrictOverwriteNewer, "<local>/up", "/up"},
        {"upload of a file, keep existing", Op::Upload, ConfrictNothing, "<local>/up/new.txt", "/up/new.txt"},
        {"upload-move, overwrite", Op::UploadMove, ConfrictOverwrite, "<local>/up", "/up"},
        {"copy", Op::Download, ConfrictOverwrite, "/up", "<local>/up"},
        {"download-move", Op::DownloadMove, ConfrictOverwrite, "/up", "<local>/up"},
        {"move onto a folder that is there", Op::MoveOnto, ConfrictOverwrite, "/up", "/dst/up"},
        {"delete", Op::Delete, ConfrictNothing, "/up", ""},
        {"size", Op::Size, ConfrictNothing, "/up", ""},
        {"search", Op::Search, ConfrictNothing, "/up", ""},
        {"bulk modify", Op::Modify, ConfrictNothing, "/up", ""},
        {"upload, active mode", Op::Upload, ConfrictOverwrite, "<local>/up", "/up", Fault::NoActive},
        {"copy, active mode", Op::Download, ConfrictOverwrite, "/up", "<local>/up", Fault::NoActive},
        {"delete, active mode", Op::Delete, ConfrictNothing, "/up", "", Fault::NoActive},
        {"upload, keep existing, 425", Op::Upload, ConfrictNothing, "<local>/up", "/up", Fault::Answers425},
        {"copy, 425", Op::Download, ConfrictOverwrite, "/up", "<local>/up", Fault::Answers425},
        {"upload, passive port never answers", Op::Upload, ConfrictNothing, "<local>/up", "/up", Fault::DeadPassive},
        {"copy, passive port never answers", Op::Download, ConfrictOverwrite, "/up", "<local>/up", Fault::DeadPassive},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const Kind& kind = kinds.at(row.Server);
        FtpServer server(kind.Options);
        ASSERT_GT(server.Port(), 0);
        server.MakeFile(QStringLiteral("up/old.txt"), "theirs");
        server.MakeFile(QStringLiteral("up/sub/deep.txt"), "theirs");
        server.MakeDir(QStringLiteral("dst/up"));
        ::chmod(platform::ToNativeName(server.Local(QStringLiteral("up/old.txt"))).c_str(), 0644);
        const Tree before = TreeOf(server.Root());
        QTemporaryDir dir;
        WriteFile(dir.path() + QStringLiteral("/up/old.txt"), "ours");
        WriteFile(dir.path() + QStringLiteral("/up/new.txt"), "ours");
        const Tree localBefore = TreeOf(dir.path());
        ConflictAnswers answers;
        TFtpEx pane;
        server.Configure(pane, kind.Passive);
        // The passive port that never answers is waited for this long.
        if (row.Server == Fault::DeadPassive) pane.ReadTimeout = 2000;
        Conflict = row.Mode;
        LastAnswer = 0; // a conflict would be asked about
        const auto local = [&](const char* path) {
            return QString::fromLatin1(path).replace(QStringLiteral("<local>"), dir.path());
        };
        const Outcome out = Run(row.Operation, pane, local(row.Source), local(row.Destination));
        const QString text = out.Log.join(u'\n');

        EXPECT_FALSE(out.Succeeded) << text.toStdString();
        EXPECT_TRUE(text.contains(kind.Says)) << text.toStdString();
        EXPECT_EQ(TreeOf(server.Root()), before) << text.toStdString();
        EXPECT_EQ(Mode(server, QStringLiteral("up/old.txt")), 0644u);
        EXPECT_EQ(TreeOf(dir.path()), localBefore) << text.toStdString();
        EXPECT_TRUE(answers.Info.isEmpty()) << answers.Info.join(u'\n').toStdString();
        if (row.Operation == Op::Search) {
            EXPECT_FALSE(text.contains(QStringLiteral("/up/old.txt"))) << text.toStdString();
        }
    }
}

// --- A link to the parent that the server lists as a folder -------------------------------

TEST_F(SiteWalks, ALinkBackUpListedAsAFolderLeadsNoWalkOutOfTheSelection)
{
    const QStringList linksAsFolders{QStringLiteral("--links-as-targets")};
    struct Row {
        const char* Name;
        QStringList ServerOptions;
        Op Operation;
        const char* Destination;
        // The walk cannot go into "up" and says so; or DELE took the link.
        bool Cut;
    };
    const Row rows[] = {
        {"delete", linksAsFolders, Op::Delete, "", true},
        {"move *.txt", linksAsFolders, Op::MoveTxt, "/dst/sel", true},
        {"download-move", linksAsFolders, Op::DownloadMove, "<local>/sel", true},
        {"modify", linksAsFolders, Op::Modify, "", true},
        {"delete on a DOS listing", {QStringLiteral("--dos-list")}, Op::Delete, "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        FtpServer server(row.ServerOptions);
        ASSERT_GT(server.Port(), 0);
        server.MakeFile(QStringLiteral("t/sel/f.txt"), "f");
        server.MakeFile(QStringLiteral("t/other/o.txt"), "other's");
        server.MakeFile(QStringLiteral("t/sibling.txt"), "sibling's");
        server.MakeDir(QStringLiteral("dst"));
        Link(server, QStringLiteral(".."), QStringLiteral("t/sel/up"));
        const QStringList outside{"t", "t/other", "t/other/o.txt", "t/sibling.txt"};
        std::vector<unsigned> modes;
        for (const QString& rel : outside) modes.push_back(Mode(server, rel));
        QTemporaryDir dir;
        TFtpEx pane;
        server.Configure(pane);
        const QString destination = QString::fromLatin1(row.Destination).replace(QStringLiteral("<local>"), dir.path());
        const Outcome out = Run(row.Operation, pane, QStringLiteral("/t/sel"), destination);
        const QString text = out.Log.join(u'\n');

        EXPECT_EQ(server.Read(QStringLiteral("t/other/o.txt")), QByteArray("other's")) << text.toStdString();
        EXPECT_EQ(server.Read(QStringLiteral("t/sibling.txt")), QByteArray("sibling's"));
        for (qsizetype i = 0; i < outside.size(); ++i)
            EXPECT_EQ(Mode(server, outside[i]), modes[size_t(i)]) << outside[i].toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/sel/up/other/o.txt")));
        EXPECT_FALSE(QFileInfo::exists(server.Local(QStringLiteral("dst/sel/up/other/o.txt"))));
        // f.txt is dealt with all the same.
        if (row.Operation == Op::Modify) {
            EXPECT_EQ(Mode(server, QStringLiteral("t/sel/f.txt")), 0600u);
        } else {
            EXPECT_FALSE(QFileInfo::exists(server.Local(QStringLiteral("t/sel/f.txt"))));
        }
        EXPECT_EQ(out.Succeeded, !row.Cut) << text.toStdString();
        if (row.Cut) {
            EXPECT_TRUE(text.contains(QStringLiteral("List: /t/sel/up .... 失敗: 上位のフォルダ /t と同じ一覧")))
                << text.toStdString();
        } else {
            EXPECT_FALSE(QFileInfo::exists(server.Local(QStringLiteral("t/sel"))));
        }
    }
}

// A selected folder that leads back up is named and passed over; the
// selected file after it is dealt with, and the operation fails at its end.
TEST_F(SiteWalks, ASelectedLinkBackUpListedAsAFolderIsPassedOverAndTheRestGoesOn)
{
    for (const Op op : {Op::Delete, Op::Download, Op::Size}) {
        SCOPED_TRACE(int(op));
        FtpServer server({QStringLiteral("--links-as-targets")});
        ASSERT_GT(server.Port(), 0);
        server.MakeFile(QStringLiteral("t/sel/f.txt"), "f");
        server.MakeFile(QStringLiteral("t/other/o.txt"), "other's");
        server.MakeFile(QStringLiteral("t/sibling.txt"), "sibling's");
        Link(server, QStringLiteral(".."), QStringLiteral("t/sel/up"));
        QTemporaryDir dir;
        TFtpEx pane;
        server.Configure(pane);
        const Outcome out = Run(op, pane, {QStringLiteral("/t/sel/up"), QStringLiteral("/t/sel/f.txt")},
                                {dir.path() + QStringLiteral("/up"), dir.path() + QStringLiteral("/f.txt")});
        const QString text = out.Log.join(u'\n');

        EXPECT_FALSE(out.Succeeded) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("List: /t/sel/up .... 失敗: 上位のフォルダ /t と同じ一覧")))
            << text.toStdString();
        EXPECT_EQ(server.Read(QStringLiteral("t/other/o.txt")), QByteArray("other's"));
        EXPECT_EQ(server.Read(QStringLiteral("t/sibling.txt")), QByteArray("sibling's"));
        EXPECT_TRUE(QFileInfo(server.Local(QStringLiteral("t/sel/up"))).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/up/other/o.txt")));
        switch (op) {
        case Op::Delete: EXPECT_FALSE(QFileInfo::exists(server.Local(QStringLiteral("t/sel/f.txt")))); break;
        case Op::Download: EXPECT_EQ(ReadLocalFile(dir.path() + QStringLiteral("/f.txt")), QByteArray("f")); break;
        default:
            EXPECT_TRUE(out.Log.contains(TDirFtpCalcDir::DataRow(QStringLiteral("up"), 0, 0, 0, SizeCounted::Partly)))
                << text.toStdString();
            EXPECT_TRUE(out.Log.contains(TDirFtpCalcDir::DataRow(QStringLiteral("[Current]"), 1, 1, 1)))
                << text.toStdString();
            break;
        }
    }
}

// A selected path that ends in "/." or "/.." names a folder by a way no walk
// gives an entry: each remote walker declines it, named, and deals with the
// selected files beside it, also when it is the first one selected (the
// walk starts in the folder holding it, not in the one it names); nothing of
// the folder it names is touched.
TEST_F(SiteWalks, ASelectedPathEndingInDotsIsDeclinedAndTheRestGoesOn)
{
    const Op ops[] = {Op::Delete, Op::MoveOnto, Op::Download, Op::DownloadMove, Op::Size, Op::Modify};
    for (const char* dots : {"/t/sel/.", "/t/sel/.."}) {
        for (const Op op : ops) {
            for (const bool first : {false, true}) {
                SCOPED_TRACE(std::string(dots) + ", operation " + std::to_string(int(op)) + (first ? ", first" : ""));
                FtpServer server;
                ASSERT_GT(server.Port(), 0);
                server.MakeFile(QStringLiteral("t/sel/e.txt"), "e");
                server.MakeFile(QStringLiteral("t/sel/f.txt"), "f");
                server.MakeFile(QStringLiteral("t/sel/keep/k.txt"), "kept");
                server.MakeFile(QStringLiteral("t/other.txt"), "other's");
                QDir().mkpath(server.Local(QStringLiteral("dst")));
                QTemporaryDir dir;
                TFtpEx pane;
                server.Configure(pane);
                const QString picked = QString::fromLatin1(dots);
                const QString to = op == Op::MoveOnto ? QStringLiteral("/dst") : dir.path();
                // Between two files of the folder the selection is in, or before them.
                QStringList sources{QStringLiteral("/t/sel/e.txt"), picked, QStringLiteral("/t/sel/f.txt")};
                QStringList dests{to + QStringLiteral("/e.txt"), to + QStringLiteral("/d"),
                                  to + QStringLiteral("/f.txt")};
                if (first) {
                    sources.swapItemsAt(0, 1);
                    dests.swapItemsAt(0, 1);
                }
                const Outcome out = Run(op, pane, sources, dests);
                const QString text = out.Log.join(u'\n');

                EXPECT_FALSE(out.Succeeded) << text.toStdString();
                EXPECT_TRUE(text.contains(
                    picked + QStringLiteral(" .... 失敗: 末尾が「/.」か「/..」のパスは項目を指さないため扱いません")))
                    << text.toStdString();
                EXPECT_EQ(server.Read(QStringLiteral("t/sel/keep/k.txt")), QByteArray("kept"));
                EXPECT_EQ(server.Read(QStringLiteral("t/other.txt")), QByteArray("other's"));
                EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/d")));
                EXPECT_FALSE(QFileInfo::exists(server.Local(QStringLiteral("dst/d"))));
                switch (op) {
                case Op::Download:
                    EXPECT_EQ(ReadLocalFile(dir.path() + QStringLiteral("/f.txt")), QByteArray("f"));
                    break;
                case Op::Size:
                    EXPECT_TRUE(out.Log.contains(TDirFtpCalcDir::DataRow(QStringLiteral("[Current]"), 2, 0, 2)))
                        << text.toStdString();
                    break;
                case Op::Modify: EXPECT_EQ(Mode(server, QStringLiteral("t/sel/f.txt")), 0600u); break;
                default: EXPECT_FALSE(QFileInfo::exists(server.Local(QStringLiteral("t/sel/f.txt")))); break;
                }
            }
        }
    }
}

// A link back up that a download will not go into leaves no empty folder
// where its copy would have been, selected or below the selection; a real
// folder beside it is copied.
TEST_F(SiteWalks, ALinkADownloadDeclinesLeavesNoEmptyLocalFolder)
{
    struct Row {
        const char* Name;
        Op Operation;
        QStringList Sources;
        const char* Up; // where the link's copy would be
    };
    const Row rows[] = {
        {"download, below", Op::Download, {QStringLiteral("/t/sel")}, "sel/up"},
        {"download, selected", Op::Download, {QStringLiteral("/t/sel/up"), QStringLiteral("/t/sel/real")}, "up"},
        {"download-move, below", Op::DownloadMove, {QStringLiteral("/t/sel")}, "sel/up"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        FtpServer server({QStringLiteral("--links-as-targets")});
        ASSERT_GT(server.Port(), 0);
        server.MakeFile(QStringLiteral("t/sel/real/f.txt"), "f");
        server.MakeFile(QStringLiteral("t/other.txt"), "other's");
        Link(server, QStringLiteral(".."), QStringLiteral("t/sel/up"));
        QTemporaryDir dir;
        TFtpEx pane;
        server.Configure(pane);
        QStringList destinations;
        for (const QString& source : row.Sources) destinations << dir.path() + u'/' + source.section(u'/', -1);
        const Outcome out = Run(row.Operation, pane, row.Sources, destinations);
        const QString text = out.Log.join(u'\n');
        EXPECT_TRUE(text.contains(QStringLiteral("List: /t/sel/up .... 失敗: 上位のフォルダ /t と同じ一覧")))
            << text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.path() + u'/' + QString::fromLatin1(row.Up))) << text.toStdString();
        const QString real = row.Sources.size() > 1 ? QStringLiteral("/real/f.txt") : QStringLiteral("/sel/real/f.txt");
        EXPECT_EQ(ReadLocalFile(dir.path() + real), QByteArray("f"));
    }
}

// A folder an MLSD site lists whose LIST line cannot be matched to it (a
// link whose name holds more " -> " than any reading is tried for): what
// it is cannot be told, so a walk that changes anything declines it and
// never goes into what it may lead to; the rest of the selection moves.
TEST_F(SiteWalks, AnMlsdFolderTheListCannotTellIsDeclined)
{
    FtpServer server;
    ASSERT_GT(server.Port(), 0);
    server.MakeFile(QStringLiteral("t/sel/f.txt"), "f");
    server.MakeFile(QStringLiteral("outside/p.txt"), "precious");
    QString name = QStringLiteral("x");
    for (int i = 0; i < 17; ++i) name += QStringLiteral(" -> a");
    Link(server, QStringLiteral("../../outside"), QStringLiteral("t/sel/") + name);
    QTemporaryDir dir;
    TFtpEx pane;
    server.Configure(pane);
    pane.UseMLIS = true;
    const Outcome out = Run(Op::DownloadMove, pane, QStringLiteral("/t/sel"), dir.path() + QStringLiteral("/sel"));
    const QString text = out.Log.join(u'\n');
    EXPECT_FALSE(out.Succeeded);
    EXPECT_TRUE(text.contains(QStringLiteral("MakeDir: ") + name + QStringLiteral(" .... 失敗: ")))
        << text.toStdString();
    EXPECT_EQ(server.Read(QStringLiteral("outside/p.txt")), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/sel/") + name));
    EXPECT_EQ(ReadLocalFile(dir.path() + QStringLiteral("/sel/f.txt")), QByteArray("f"));
    EXPECT_FALSE(QFileInfo::exists(server.Local(QStringLiteral("t/sel/f.txt"))));
    EXPECT_TRUE(QFileInfo(server.Local(QStringLiteral("t/sel/") + name)).isSymLink());
}

// --- A real chain of folders that list alike ------------------------------------------------

TEST_F(SiteWalks, AChainOfFoldersThatListAlikeIsWalkedToItsEnd)
{
    const Site sites[] = {
        {.Name = "mlsd", .ServerOptions = {}, .UseMlsd = true},
        {.Name = "dos", .ServerOptions = {QStringLiteral("--dos-list")}, .UseMlsd = false},
    };
    for (const Site& site : sites) {
        FtpServer server(site.ServerOptions);
        ASSERT_GT(server.Port(), 0);
        for (const Op op : {Op::Download, Op::Size, Op::DownloadMove}) {
            SCOPED_TRACE(std::string(site.Name) + " " + std::to_string(int(op)));
            Reset(server);
            // An archive unpacked with one time for every folder.
            server.MakeFile(QStringLiteral("x/a/a/a/f.txt"), "deep");
            const timespec when[2] = {{.tv_sec = 1714564800, .tv_nsec = 0}, {.tv_sec = 1714564800, .tv_nsec = 0}};
            for (const char* rel : {"x/a/a/a", "x/a/a", "x/a"})
                ASSERT_EQ(::utimensat(AT_FDCWD, platform::ToNativeName(server.Local(QString::fromLatin1(rel))).c_str(),
                                      when, 0),
                          0);
            QTemporaryDir dir;
            TFtpEx pane;
            server.Configure(pane);
            pane.UseMLIS = site.UseMlsd;
            const Outcome out = Run(op, pane, QStringLiteral("/x/a"), dir.path() + QStringLiteral("/a"));
            const std::string text = out.Log.join(u'\n').toStdString();
            EXPECT_TRUE(out.Succeeded) << text;
            if (op == Op::Size) {
                EXPECT_TRUE(out.Log.contains(TDirFtpCalcDir::DataRow(QStringLiteral("a"), 1, 2, 4))) << text;
            } else {
                EXPECT_EQ(ReadLocalFile(dir.path() + QStringLiteral("/a/a/a/f.txt")), QByteArray("deep")) << text;
            }
        }
    }
}

// --- What a walk declines ---------------------------------------------------------------------

// A selected link to a folder is named and left; the entries after it move.
TEST_P(LinkWalks, DownloadMoveDeclinesASelectedLinkToAFolderAndMovesTheRest)
{
    if (!GetParam().MarksLinks) GTEST_SKIP() << "no listing of this style shows ldir as a link";
    MakeTree();
    TFtpDownloadMove w(&pane, {QStringLiteral("/top/sel/ldir"), QStringLiteral("/top/sel/f.txt")},
                       {dir.path() + QStringLiteral("/ldir"), dir.path() + QStringLiteral("/f.txt")}, nullptr, nullptr,
                       mr::YesToAll, CurrentOperationContext());
    RunWorker(w);
    const QString text = LogText();
    EXPECT_FALSE(w.Succeeded);
    EXPECT_TRUE(text.contains(QStringLiteral("FtpDownload: ldir .... 失敗: フォルダへのリンクのためダウンロードしません")))
        << text.toStdString();
    EXPECT_EQ(ReadLocal(dir.path() + QStringLiteral("/f.txt")), QByteArray("f"));
    EXPECT_FALSE(Exists(QStringLiteral("top/sel/f.txt")));
    EXPECT_TRUE(QFileInfo(server.Local(QStringLiteral("top/sel/ldir"))).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/ldir")));
    ExpectOutsideUntouched();
}
// --- A folder the walk cannot read, or enter -----------------------------------------------

// A folder the user may enter but not read (a 0333 drop box) answers LIST
// with an empty data connection and a 226, in each server's manner: no walk
// takes it for an empty folder. Its item fails in the server's words, the
// rest of the walk goes on, nothing is removed or moved on its word (its
// files stay, and so does the folder), no local folder made for it stays,
// and the size marks the rows that miss it.
TEST_F(SiteWalks, AFolderTheServerCannotReadIsNeverTakenForAnEmptyOne)
{
    struct Manner {
        const char* Name;
        const char* Server;
        bool Mlsd; // the server offers MLSD
        const char* Words;
    };
    const Manner manners[] = {
        {"vsftpd", "vsftpd", false, "226 Transfer done (but failed to open directory)."},
        {"Pure-FTPd", "pureftpd", true, "226-Sorry, we were unable to read [.]"},
        {"ProFTPD", "proftpd", true, "550 /holder/box: Permission denied"},
    };
    const Tree start{{"dst", "<dir>"},
                     {"dst/holder", "<dir>"},
                     {"dst/holder/box", "<dir>"},
                     {"holder", "<dir>"},
                     {"holder/a.txt", "a"},
                     {"holder/box", "<dir>"},
                     {"holder/box/theirs.txt", "t"}};
    Tree moved = Without(start, {"holder/a.txt"});
    moved.insert({"dst/holder/a.txt", "a"});
    const Tree copied{{"holder", "<dir>"}, {"holder/a.txt", "a"}};
    struct Row {
        const char* Name;
        Op Operation;
        const char* Source;
        const char* Destination;
        Tree Server;
        Tree Local;
    };
    const Row rows[] = {
        {"copy", Op::Download, "/holder", "<local>/holder", start, copied},
        {"copy of the folder itself", Op::Download, "/holder/box", "<local>/box", start, {}},
        {"download-move", Op::DownloadMove, "/holder", "<local>/holder", Without(start, {"holder/a.txt"}), copied},
        // box is merged into the folder of its name there, not renamed whole.
        {"move onto a folder that is there", Op::MoveOnto, "/holder", "/dst/holder", moved, {}},
        {"delete", Op::Delete, "/holder", "", Without(start, {"holder/a.txt"}), {}},
        {"size", Op::Size, "/holder", "", start, {}},
        {"search", Op::Search, "/holder", "", start, {}},
        {"bulk modify", Op::Modify, "/holder", "", start, {}},
    };
    for (const Manner& m : manners) {
        QStringList options{QStringLiteral("--unreadable"), QStringLiteral("holder/box"), QStringLiteral("--unreadable-as"),
                            QString::fromLatin1(m.Server)};
        if (!m.Mlsd) options << QStringLiteral("--no-mlst");
        FtpServer server(options);
        ASSERT_GT(server.Port(), 0);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(m.Name) + ": " + row.Name);
            Plant(server, start);
            QTemporaryDir dir;
            TFtpEx pane;
            server.Configure(pane);
            pane.ListOpt = QStringLiteral("-al");
            const auto local = [&](const char* path) {
                return QString::fromLatin1(path).replace(QStringLiteral("<local>"), dir.path());
            };
            const Outcome out = Run(row.Operation, pane, local(row.Source), local(row.Destination));
            const QString text = out.Log.join(u'\n');
            EXPECT_FALSE(out.Succeeded) << text.toStdString();
            EXPECT_EQ(TreeOf(server.Root()), row.Server) << text.toStdString();
            EXPECT_EQ(TreeOf(dir.path()), row.Local) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("List: /holder/box .... 失敗: ") + QString::fromLatin1(m.Words)))
                << text.toStdString();
            if (row.Operation == Op::Search) {
                EXPECT_TRUE(text.contains(QStringLiteral("/holder/a.txt"))) << text.toStdString();
                EXPECT_FALSE(text.contains(QStringLiteral("theirs.txt"))) << text.toStdString();
            }
            if (row.Operation == Op::Size) {
                EXPECT_TRUE(out.Log.contains(TDirFtpCalcDir::DataRow(QStringLiteral("holder"), 1, 1, 1, SizeCounted::Partly)))
                    << text.toStdString();
            }
        }
    }
}

// A selected folder the server will not let the user into (vsftpd's "550
// Failed to change directory." for a 000 folder) fails alone, named, and
// the walk goes on with the rest of the selection: a download of locked/,
// ok.txt and okdir/ copies ok.txt and okdir, as the upload does.
TEST_F(SiteWalks, ASelectedFolderTheServerRefusesFailsAloneAndTheRestGoesOn)
{
    const Tree start{{"top", "<dir>"},
                     {"top/locked", "<dir>"},
                     {"top/locked/secret.txt", "s"},
                     {"top/ok.txt", "ok"},
                     {"top/okdir", "<dir>"},
                     {"top/okdir/in.txt", "in"}};
    const Tree copied{{"ok.txt", "ok"}, {"okdir", "<dir>"}, {"okdir/in.txt", "in"}};
    const Tree taken = Without(start, {"top/ok.txt", "top/okdir", "top/okdir/in.txt"});
    struct Row {
        const char* Name;
        Op Operation;
        Tree Server;
        Tree Local;
    };
    const Row rows[] = {
        {"copy", Op::Download, start, copied},
        {"download-move", Op::DownloadMove, taken, copied},
        {"delete", Op::Delete, taken, {}},
        {"size", Op::Size, start, {}},
        {"search", Op::Search, start, {}},
        {"bulk modify", Op::Modify, start, {}},
    };
    // CWD refused, and every listing.
    FtpServer server({QStringLiteral("--no-list"), QStringLiteral("top/locked"), QStringLiteral("--no-list-perm"),
                      QStringLiteral("rdfmwMT")});
    ASSERT_GT(server.Port(), 0);
    const QStringList names{QStringLiteral("locked"), QStringLiteral("ok.txt"), QStringLiteral("okdir")};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        Plant(server, start);
        for (const char* file : {"top/ok.txt", "top/okdir/in.txt"})
            ::chmod(platform::ToNativeName(server.Local(QString::fromLatin1(file))).c_str(), 0644);
        QTemporaryDir dir;
        TFtpEx pane;
        server.Configure(pane);
        QStringList sources, destinations;
        for (const QString& name : names) {
            sources << QStringLiteral("/top/") + name;
            destinations << dir.path() + u'/' + name;
        }
        const Outcome out = Run(row.Operation, pane, sources, destinations);
        const QString text = out.Log.join(u'\n');
        EXPECT_FALSE(out.Succeeded) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("List: /top/locked .... 失敗: 550"))) << text.toStdString();
        EXPECT_EQ(TreeOf(server.Root()), row.Server) << text.toStdString();
        EXPECT_EQ(TreeOf(dir.path()), row.Local) << text.toStdString();
        switch (row.Operation) {
        case Op::Size:
            EXPECT_TRUE(out.Log.contains(TDirFtpCalcDir::DataRow(QStringLiteral("locked"), 0, 0, 0, SizeCounted::Partly)))
                << text.toStdString();
            EXPECT_TRUE(out.Log.contains(TDirFtpCalcDir::DataRow(QStringLiteral("okdir"), 1, 0, 2)))
                << text.toStdString();
            break;
        case Op::Search:
            for (const char* hit : {"/top/ok.txt", "/top/okdir", "/top/okdir/in.txt"})
                EXPECT_TRUE(text.contains(QLatin1String(hit))) << hit << text.toStdString();
            break;
        case Op::Modify:
            EXPECT_EQ(Mode(server, QStringLiteral("top/ok.txt")), 0600u) << text.toStdString();
            EXPECT_EQ(Mode(server, QStringLiteral("top/okdir/in.txt")), 0600u) << text.toStdString();
            break;
        default: break;
        }
    }
}

// What a walk's loop guard needs of the folders above its own comes from
// their paths: a walk deep in a tree lists only the folders it walks, and
// sends no CWD above its own folder.
TEST_F(SiteWalks, AWalkListsNoFolderAboveItsOwn)
{
    const QString commands = QDir::temp().filePath(QStringLiteral("vesk2-walk-above-%1.log").arg(::getpid()));
    const Tree start{{"a", "<dir>"},
                     {"a/b", "<dir>"},
                     {"a/b/c", "<dir>"},
                     {"a/b/c/d", "<dir>"},
                     {"a/b/c/d/e", "<dir>"},
                     {"a/b/c/d/e/dst", "<dir>"},
                     {"a/b/c/d/e/sel", "<dir>"},
                     {"a/b/c/d/e/sel/f.txt", "f"},
                     {"a/b/c/d/e/sel/sub", "<dir>"},
                     {"a/b/c/d/e/sel/sub/g.txt", "g"}};
    const QStringList above{QStringLiteral("/"), QStringLiteral("/a"), QStringLiteral("/a/b"),
                            QStringLiteral("/a/b/c"), QStringLiteral("/a/b/c/d")};
    struct Row {
        const char* Name;
        Op Operation;
        bool UseMlsd;
        const char* Destination;
        int Listings; // LIST and MLSD the job sends; -1: not counted
    };
    const Row rows[] = {
        {"copy", Op::Download, false, "<local>/sel", 3},
        {"copy, MLSD", Op::Download, true, "<local>/sel", 3},
        {"download-move", Op::DownloadMove, false, "<local>/sel", 3},
        {"delete", Op::Delete, false, "", 3},
        {"delete, MLSD", Op::Delete, true, "", -1},
        {"size", Op::Size, false, "", 3},
        {"search", Op::Search, false, "", 3},
        {"bulk modify", Op::Modify, false, "", 3},
        {"move *.txt", Op::MoveTxt, false, "/a/b/c/d/e/dst/sel", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        QFile::remove(commands);
        FtpServer server({QStringLiteral("--command-log"), commands});
        ASSERT_GT(server.Port(), 0);
        Plant(server, start);
        QTemporaryDir dir;
        const Outcome out =
            RunOn(server, row.Operation, row.UseMlsd, QStringLiteral("/a/b/c/d/e/sel"), row.Destination, dir.path());
        const QString text = out.Log.join(u'\n');
        EXPECT_TRUE(out.Succeeded) << text.toStdString();
        const QStringList taken = CommandsTaken(commands);
        for (const QString& folder : above)
            EXPECT_FALSE(taken.contains(QStringLiteral("CWD ") + folder)) << taken.join(u'\n').toStdString();
        const qsizetype listings = taken.filter(QRegularExpression(QStringLiteral("^(LIST|MLSD)"))).size();
        if (row.Listings >= 0) {
            EXPECT_EQ(listings, row.Listings) << taken.join(u'\n').toStdString();
        }
    }
    QFile::remove(commands);
}
} // namespace
