// The FTP walks that remove, move, count or change modes never enter a link
// to a folder, however the server lists it, and never reach outside the
// selection; against pyftpdlib in the listing styles of common servers.
#include "FtpWorkerFixture.h"

#include "foundation/FtpModifyQuestions.h"
#include "foundation/ModifyAllParams.h"
#include "foundation/OperationOptions.h"
#include "ftp/FtpCalcDir.h"
#include "ftp/FtpDelete.h"
#include "ftp/FtpDownload.h"
#include "ftp/FtpDownloadMove.h"
#include "ftp/FtpModifyAll.h"
#include "ftp/FtpMove.h"
#include "ftp/FtpSearch.h"
#include "platform/NativeName.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Style {
    const char* Name;
    QStringList ServerOptions;
    bool UseMlsd;
    const char* ListOptions;
    // The style marks every real folder as one: the walk still goes into
    // them. A DOS listing cannot tell a folder from a link to one.
    bool TellsFolders;
    // How a walk that takes the listing's word (download, search) meets
    // the loop: never (a link), as the same listing as a folder above, or
    // only at the depth bound (an ls-style line of a followed link).
    const char* LoopNote;
};

void PrintTo(const Style& s, std::ostream* os) { *os << s.Name; }

const Style kStyles[] = {
    {.Name = "list", .ServerOptions = {}, .UseMlsd = false, .ListOptions = "", .TellsFolders = true, .LoopNote = nullptr},
    // A server that passes the site's default "-alL" on to its listing.
    {.Name = "list_L",
     .ServerOptions = {QStringLiteral("--list-follows-links")},
     .UseMlsd = false,
     .ListOptions = "-alL",
     .TellsFolders = true,
     // The server's own system stops following the loop first.
     .LoopNote = nullptr},
    {.Name = "dos", .ServerOptions = {QStringLiteral("--dos-list")}, .UseMlsd = false, .ListOptions = "",
     .TellsFolders = false,
     .LoopNote = "上位のフォルダ /top/sel と同じ一覧のため入りません(リンクの循環)"},
    // pyftpdlib answers MLSD by following links: "type=dir" for ldir and loop.
    {.Name = "mlsd", .ServerOptions = {}, .UseMlsd = true, .ListOptions = "", .TellsFolders = true,
     .LoopNote = "上位のフォルダ /top/sel と同じ一覧のため入りません(リンクの循環)"},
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
        EXPECT_EQ(server.Read(QStringLiteral("outside/odir/p.txt")), QByteArray("precious too"));
        EXPECT_EQ((std::vector<unsigned>{Mode(QStringLiteral("outside")), Mode(QStringLiteral("outside/o.txt")),
                                         Mode(QStringLiteral("outside/odir")),
                                         Mode(QStringLiteral("outside/odir/p.txt"))}),
                  outsideModes);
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

TEST_P(LinkWalks, DeleteRemovesLinksNotWhatTheyPointAt)
{
    MakeTree();
    TFtpDelete w(&pane, {kSel}, nullptr, nullptr, CurrentOperationContext());
    RunWorker(w);
    ExpectOutsideUntouched();
    if (GetParam().TellsFolders) {
        EXPECT_TRUE(w.Succeeded) << LogText().toStdString();
        EXPECT_FALSE(Exists(QStringLiteral("top/sel")));
    }
}

TEST_P(LinkWalks, FilteredMoveWithinTheServerLeavesWhatLinksPointAt)
{
    MakeTree();
    FindCriteria txt;
    txt.FilePattern = QStringLiteral("*.txt");
    TFtpMove w(&pane, {kSel}, {QStringLiteral("/dst/sel")}, &txt, nullptr, mr::YesToAll, CurrentOperationContext());
    RunWorker(w);
    ExpectOutsideUntouched();
    EXPECT_FALSE(Exists(QStringLiteral("dst/sel/ldir/p.txt")));
    if (GetParam().TellsFolders) {
        EXPECT_EQ(server.Read(QStringLiteral("dst/sel/f.txt")), QByteArray("f"));
        EXPECT_EQ(server.Read(QStringLiteral("dst/sel/dir/in.txt")), QByteArray("in"));
    }
}

TEST_P(LinkWalks, DownloadMoveTakesNothingFromOutside)
{
    MakeTree();
    TFtpDownloadMove w(&pane, {kSel}, {dir.path() + QStringLiteral("/sel")}, nullptr, nullptr, mr::YesToAll,
                       CurrentOperationContext());
    RunWorker(w);
    ExpectOutsideUntouched();
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/sel/ldir/p.txt")));
    // The link to a folder is a file whose download the server refuses: the
    // operation fails there, in whatever order the server lists.
    EXPECT_FALSE(w.Succeeded);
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
    ASSERT_GE(total.size(), 3) << LogText().toStdString();
    // sel and dir; f.txt, in.txt and the three links.
    if (GetParam().TellsFolders) {
        EXPECT_EQ(total[1], QStringLiteral("5"));
        EXPECT_EQ(total[2], QStringLiteral("2"));
    } else {
        EXPECT_LE(total[1].toInt(), 5);
        EXPECT_LE(total[2].toInt(), 2);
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
    EXPECT_TRUE(LogText().contains(QStringLiteral("シンボリックリンクのパーミッションは変更できません")))
        << LogText().toStdString();
    if (GetParam().TellsFolders) {
        EXPECT_EQ(Mode(QStringLiteral("top/sel/f.txt")), 0444u);
        EXPECT_EQ(Mode(QStringLiteral("top/sel/dir/in.txt")), 0444u);
    }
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
// passed over, named and reported; everything above it is walked.
class DeepTree : public FtpWorkerTest {};

TEST_F(DeepTree, FolderPastTheDepthBoundIsReportedNotSilentlyCut)
{
    QString deepest = QStringLiteral("deep");
    // "deep" is the first level.
    for (int i = 1; i < ftpsearch::kMaxWalkDepth; ++i) deepest += QStringLiteral("/d");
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

} // namespace
