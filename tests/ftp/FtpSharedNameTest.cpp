// Names a listing gives two entries: a link whose own name holds " -> "
// ("x.txt -> y.txt", to z.txt) beside the file x.txt its line reads as, and
// a name holding a line feed the server sends as it is ("a\nb") beside the
// file a. No step that changes anything is sent for such a name, in the
// walks or in the pane's own modify; the server's disk is the verdict.
#include "FtpWorkerFixture.h"

#include "foundation/FtpModifyQuestions.h"
#include "foundation/ModifyAllParams.h"
#include "ftp/FtpDelete.h"
#include "ftp/FtpDownloadMove.h"
#include "ftp/FtpModifyAll.h"
#include "ftp/FtpMove.h"
#include "platform/NativeName.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kLinkName = QStringLiteral("x.txt -> y.txt");
const QString kCutName = QStringLiteral("a\nb");

class SharedNames : public FtpWindowTest {
protected:
    // sel holds x.txt, the link "x.txt -> y.txt" to z.txt, a and "a\nb".
    void MakeTree(const FtpServer& server) const
    {
        server.MakeFile(QStringLiteral("sel/x.txt"), "real x");
        server.MakeFile(QStringLiteral("sel/z.txt"), "z");
        server.MakeFile(QStringLiteral("sel/a"), "real a");
        server.MakeFile(QStringLiteral("sel/") + kCutName, "cut");
        server.MakeDir(QStringLiteral("dst"));
        ASSERT_EQ(::symlink("z.txt", platform::ToNativeName(server.Local(QStringLiteral("sel/") + kLinkName)).c_str()),
                  0);
    }
    // A connection to server that has listed /sel.
    static void ListSel(TFtpEx& pane, const FtpServer& server)
    {
        server.Configure(pane);
        pane.Connect();
        pane.ChangeDirEx(QStringLiteral("/sel"));
        pane.ListDir(true);
    }
    static bool LinkThere(const FtpServer& server)
    {
        struct stat st {};
        return ::lstat(platform::ToNativeName(server.Local(QStringLiteral("sel/") + kLinkName)).c_str(), &st) == 0 &&
               S_ISLNK(st.st_mode);
    }
    QTemporaryDir local;
};

// Where the listing's name is one two entries carry, every operation that
// would act on it leaves both entries as they are, names why and fails.
TEST_F(SharedNames, NoStepActsOnANameTwoEntriesCarry)
{
    enum Op { Delete, Move, DownloadMove, BulkRename, Rename };
    struct Case {
        const char* what;
        bool mlsd;
        Op op;
        QString source; // the row acted on
    };
    const QString sel = QStringLiteral("/sel");
    const Case cases[] = {
        {"delete the link's row", false, Delete, QStringLiteral("/sel/x.txt")},
        {"delete the folder", false, Delete, sel},
        {"move the link's row", false, Move, QStringLiteral("/sel/x.txt")},
        {"download-move the link's row", false, DownloadMove, QStringLiteral("/sel/x.txt")},
        {"bulk rename of the link's row", false, BulkRename, QStringLiteral("/sel/x.txt")},
        {"rename the link's row", false, Rename, QStringLiteral("/sel/x.txt")},
        {"delete the line feed's row", false, Delete, QStringLiteral("/sel/a")},
        {"delete the line feed's row, MLSD", true, Delete, QStringLiteral("/sel/a")},
        {"rename the line feed's row, MLSD", true, Rename, QStringLiteral("/sel/a")},
        {"move the line feed's row, MLSD", true, Move, QStringLiteral("/sel/a")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedLog log;
        // A server without MLSD: nothing tells where the link's name ends.
        FtpServer server(c.mlsd ? QStringList() : QStringList{QStringLiteral("--no-mlst")});
        ASSERT_GT(server.Port(), 0);
        MakeTree(server);
        TFtpEx pane;
        server.Configure(pane);
        pane.UseMLIS = c.mlsd;
        const QString name = c.source.mid(c.source.lastIndexOf(u'/') + 1);
        const QString renamed = c.source.left(c.source.lastIndexOf(u'/') + 1) + QStringLiteral("w.txt");
        bool ok = true;
        switch (c.op) {
        case Delete: {
            TFtpDelete w(&pane, {c.source}, nullptr, nullptr, CurrentOperationContext());
            RunWorker(w);
            ok = w.Succeeded;
            break;
        }
        case Move: {
            TFtpMove w(&pane, {c.source}, {QStringLiteral("/dst/") + name}, nullptr, nullptr, mr::YesToAll,
                       CurrentOperationContext());
            RunWorker(w);
            ok = w.Succeeded;
            break;
        }
        case DownloadMove: {
            TFtpDownloadMove w(&pane, {c.source}, {local.path() + u'/' + name}, nullptr, nullptr, mr::YesToAll,
                               CurrentOperationContext());
            RunWorker(w);
            ok = w.Succeeded;
            break;
        }
        case BulkRename: {
            ModifyAllParams rule;
            rule.Mode = ChgFNameReplace;
            rule.Src = name;
            rule.Dst = QStringLiteral("w.txt");
            FtpModifyAllSettings s;
            s.ChgFName = true;
            TFtpModifyAll w(&pane, {c.source}, s, rule, CurrentOperationContext());
            RunWorker(w);
            ok = w.Succeeded;
            break;
        }
        case Rename:
            pane.Connect();
            ok = RenameOneEntry(pane, window, sel, name, QStringLiteral("w.txt"));
            break;
        }
        const QString text = log.Lines().join(u'\n');
        EXPECT_FALSE(ok) << text.toStdString();
        EXPECT_EQ(server.Read(QStringLiteral("sel/x.txt")), QByteArray("real x")) << text.toStdString();
        EXPECT_EQ(server.Read(QStringLiteral("sel/a")), QByteArray("real a")) << text.toStdString();
        EXPECT_EQ(server.Read(QStringLiteral("sel/") + kCutName), QByteArray("cut"));
        EXPECT_TRUE(LinkThere(server));
        EXPECT_FALSE(QFileInfo::exists(server.Local(renamed.mid(1)))) << renamed.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("変更しません"))) << text.toStdString();
    }
}

// The rest of a name cut at its line feed is a line no parser reads: it is
// logged, not dropped without a word.
TEST_F(SharedNames, TheRestOfANameCutAtALineFeedIsLogged)
{
    CapturedLog log;
    FtpServer server({QStringLiteral("--no-mlst")});
    ASSERT_GT(server.Port(), 0);
    MakeTree(server);
    TFtpEx pane;
    ListSel(pane, server);
    const QString text = log.Lines().join(u'\n');
    EXPECT_TRUE(text.contains(QStringLiteral("一覧の行を読めません: b"))) << text.toStdString();
}

// A server that offers MLSD names the link exactly where its LIST line
// cannot: the pane lists it as "x.txt -> y.txt", and deleting that row
// takes the link, not x.txt.
TEST_F(SharedNames, ServerWithMlsdNamesTheLinkExactly)
{
    CapturedLog log;
    FtpServer server;
    ASSERT_GT(server.Port(), 0);
    MakeTree(server);
    TFtpEx pane;
    ListSel(pane, server);
    QString link;
    for (const FtpListItem& item : pane.DirectoryListing)
        if (item.ItemType == ditSymbolicLink) link = item.FileName;
    EXPECT_EQ(link, kLinkName);
    TFtpDelete w(&pane, {QStringLiteral("/sel/") + link}, nullptr, nullptr, CurrentOperationContext());
    RunWorker(w);
    const QString text = log.Lines().join(u'\n');
    EXPECT_EQ(server.Read(QStringLiteral("sel/x.txt")), QByteArray("real x")) << text.toStdString();
    EXPECT_EQ(server.Read(QStringLiteral("sel/z.txt")), QByteArray("z"));
    EXPECT_FALSE(LinkThere(server)) << text.toStdString();
}

// On an MLSD site the LIST beside MLSD marks the links of a walk that
// changes things: its line for the link "x.txt -> y.txt" marks that entry,
// never the real x.txt, also where MLSD leaves a dangling link out and the
// line cannot be read to its name. A folder delete takes both; a bulk
// modify gives x.txt its mode and the link none, so what the link points at
// outside keeps its own.
TEST_F(SharedNames, TheListBesideMlsdMarksOnlyTheLinkItsLineNames)
{
    enum Op { Delete, Modify };
    struct Case {
        const char* what;
        const char* target;
        Op op;
        int linkRefusals;
    };
    const Case cases[] = {
        {"delete, a link to a file outside", "../outside/z.txt", Delete, 0},
        {"modify, a link to a file outside", "../outside/z.txt", Modify, 1},
        {"modify, a dangling link", "z.txt", Modify, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedLog log;
        FtpServer server;
        ASSERT_GT(server.Port(), 0);
        server.MakeFile(QStringLiteral("sel/x.txt"), "real x");
        server.MakeFile(QStringLiteral("outside/z.txt"), "z");
        const std::string z = platform::ToNativeName(server.Local(QStringLiteral("outside/z.txt")));
        ASSERT_EQ(::chmod(z.c_str(), 0644), 0);
        ASSERT_EQ(::symlink(c.target, platform::ToNativeName(server.Local(QStringLiteral("sel/") + kLinkName)).c_str()),
                  0);
        TFtpEx pane;
        server.Configure(pane);
        pane.UseMLIS = true;
        bool ok = false;
        if (c.op == Delete) {
            TFtpDelete w(&pane, {QStringLiteral("/sel")}, nullptr, nullptr, CurrentOperationContext());
            RunWorker(w);
            ok = w.Succeeded;
        } else {
            FtpModifyAllSettings s;
            s.SubDir = true;
            s.ExecDir = false;
            s.ChangePermission = true;
            s.SetMask = 0600;
            s.ClearMask = 0177; // all nine bits named
            TFtpModifyAll w(&pane, {QStringLiteral("/sel")}, s, ModifyAllParams{}, CurrentOperationContext());
            RunWorker(w);
            ok = w.Succeeded;
        }
        const QString text = log.Lines().join(u'\n');
        struct stat st {};
        ASSERT_EQ(::stat(z.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u) << text.toStdString();
        EXPECT_EQ(server.Read(QStringLiteral("outside/z.txt")), QByteArray("z"));
        EXPECT_EQ(ok, c.linkRefusals == 0) << text.toStdString();
        if (c.op == Delete) {
            EXPECT_FALSE(QFileInfo::exists(server.Local(QStringLiteral("sel")))) << text.toStdString();
        } else {
            ASSERT_EQ(::stat(platform::ToNativeName(server.Local(QStringLiteral("sel/x.txt"))).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u) << text.toStdString();
            EXPECT_EQ(text.count(QStringLiteral("シンボリックリンクのパーミッションは変更できません")), c.linkRefusals)
                << text.toStdString();
            EXPECT_TRUE(LinkThere(server));
        }
    }
}

} // namespace
