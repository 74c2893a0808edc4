// Uploads (and the move within the server) against what the server cannot
// or will not tell: a file where a folder is to be made, a folder nothing
// can see into, a server that matches names ignoring case, another client
// storing the same name meanwhile; and local entries that cannot be sent:
// names the site cannot carry, FIFOs, devices, dangling links.
#include "FtpWorkerFixture.h"

#include "foundation/OperationOptions.h"
#include "foundation/SimpleReplaceRule.h"
#include "ftp/FtpDownload.h"
#include "ftp/FtpModifyAll.h"
#include "ftp/FtpMove.h"
#include "ftp/FtpUpload.h"
#include "ftp/FtpUploadMove.h"

#include <QRegularExpression>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Answers = ConflictAnswers;

struct Outcome {
    bool Succeeded = false;
    QString Log;
};

// An upload that has not ended after 20 s is stopped (one that read a
// device for ever), and a FIFO it waits on gets a writer, so a test of such
// a fault ends too.
Outcome Upload(TFtpEx& pane, const QStringList& sources, const QStringList& dests, int mode, int answer)
{
    CapturedLog log;
    CopyOptions o;
    o.ConfrictMode = mode;
    TFtpUpload w(&pane, sources, dests, nullptr, &o, answer, CurrentOperationContext());
    w.StartNow();
    QElapsedTimer t;
    t.start();
    while (!w.IsFinished() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!w.IsFinished()) {
        w.Stop();
        for (const QString& source : sources) {
            const int fd = ::open(source.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    }
    while (!w.IsFinished() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(w.IsFinished());
    w.WaitIfStarted();
    QCoreApplication::sendPostedEvents();
    return {w.Succeeded, Joined(log)};
}

class UploadSafety : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApp();
        ResetCommandState();
    }
    void TearDown() override { ResetCommandState(); }
};

} // namespace

// Folders MKD cannot make. A file holding the name fails the folder and
// nothing inside is asked about or stored. A folder nothing can see into (a
// drop box with rights "fw": STOR and rename only), shown in the listing
// of "/" or hidden from it, holds another client's file: every name in it
// is unknown, asked about or kept, and a store there shows it is there;
// where the server refuses the hidden name, the plain store goes there
// once, with the question a store straight onto a file asks. A refused MKD
// of a folder that does not exist fails its files with the server's reply,
// and the rest arrives; where the server vouches that nothing stands at
// the folder's path (its MLST answers "No such file or directory"), its
// files are not asked about at all. A drop box hidden beside a file the
// server answers for (ProFTPD's <Limit READ DIRS> DenyAll with
// HideNoAccess, a host that allows no dot-name), whose MKD says "File
// exists", is there whatever its neighbour's answers: another client's
// report.txt in it is kept, as one its refusals show is there, also where
// SIZE's 550 says nothing of it ("Requested action not taken."), and
// new.txt's own "No such file or directory" lets it in. A folder whose name the host refuses (.git where
// no dot-name is allowed) takes nothing: each file in it fails with the
// folder's reason, and no question is asked about it.
TEST_F(UploadSafety, FolderMkdCannotMakeNeverLosesAServerFile)
{
    const QStringList dropBox{QStringLiteral("--no-list"), QStringLiteral("in"), QStringLiteral("--no-list-perm"),
                              QStringLiteral("fw")};
    const QStringList hidden{QStringLiteral("--hide"), QStringLiteral("in")};
    const QStringList noMkdInUp{QStringLiteral("--no-list"), QStringLiteral("up"), QStringLiteral("--no-list-perm"),
                                QStringLiteral("elrdfwMT")};
    enum Layout { FileHoldsName, DropBox, DropBoxBesideAFile, NoSuchFolder, NoSuchFolderOfMany, NameRefused };
    struct Case {
        const char* Name;
        QStringList ServerArgs;
        Layout Where;
        int Mode;
        int Answer;                              // mr::YesToAll: the mode without asking
        std::vector<std::pair<int, int>> Script; // answers to the conflict question
        QByteArray ServerHolds;                  // in/x afterwards (drop box)
        int Questions;
        bool Succeeds = false;
        int InPlaceAsked = 0;  // the question before a store straight onto a file
        bool Beside = false;   // /up holds a file besides (NoSuchFolder)
    };
    const QStringList dotNamesRefused{QStringLiteral("--no-dot-names")};
    const Case cases[] = {
        {"a file holds the folder's name", {}, FileHoldsName, ConfrictOverwrite, mr::YesToAll, {}, {}, 0},
        {"drop box shown, asking, kept", dropBox, DropBox, ConfrictNothing, mr::Cancel, {{mr::Yes, ConfrictNothing}}, "theirs", 1},
        {"drop box hidden, asking, kept", dropBox + hidden, DropBox, ConfrictNothing, mr::Cancel, {{mr::Yes, ConfrictNothing}}, "theirs", 1},
        {"drop box hidden, keeping by the setting", dropBox + hidden, DropBox, ConfrictNothing, mr::YesToAll, {}, "theirs", 0},
        {"drop box hidden, overwrite chosen", dropBox + hidden, DropBox, ConfrictNothing, mr::Cancel, {{mr::Yes, ConfrictOverwrite}}, "mine", 1},
        {"drop box hidden, hidden name refused, overwrite chosen", dropBox + hidden + dotNamesRefused, DropBox,
         ConfrictNothing, mr::Cancel, {{mr::Yes, ConfrictOverwrite}}, "mine", 1, false, 1},
        {"refused MKD, no such folder", noMkdInUp, NoSuchFolder, ConfrictOverwrite, mr::YesToAll, {}, {}, 0},
        {"refused MKD, no such folder, many files", noMkdInUp, NoSuchFolderOfMany, ConfrictOverwrite, mr::YesToAll, {}, {}, 0},
        {"refused MKD, no such folder, many files kept", noMkdInUp, NoSuchFolderOfMany, ConfrictNothing, mr::YesToAll, {}, {}, 0},
        // Nothing vouches that nothing stands at the folder's path (no
        // MLST, as vsftpd): each file kept says why, the folder's reason.
        {"refused MKD, no MLST, many files kept", noMkdInUp + QStringList{QStringLiteral("--no-mlst")},
         NoSuchFolderOfMany, ConfrictNothing, mr::YesToAll, {}, {}, 0},
        {"refused MKD, no such folder beside a file, asking", noMkdInUp, NoSuchFolderOfMany, ConfrictOverwrite,
         mr::Cancel, {}, {}, 0, false, 0, true},
        {"drop box hidden beside a file, MKD says it exists, hidden name refused, keeping by the setting",
         QStringList{QStringLiteral("--withhold"), QStringLiteral("up/drop")} + dotNamesRefused, DropBoxBesideAFile,
         ConfrictNothing, mr::YesToAll, {}, "theirs", 0},
        {"drop box hidden beside a file, MKD says it exists, SIZE says nothing, hidden name refused",
         QStringList{QStringLiteral("--withhold"), QStringLiteral("up/drop"), QStringLiteral("--generic-550"),
                     QStringLiteral("SIZE")}
             + dotNamesRefused,
         DropBoxBesideAFile, ConfrictNothing, mr::YesToAll, {}, "theirs", 0},
        {"a folder name the host refuses, keeping by the setting", dotNamesRefused, NameRefused, ConfrictNothing,
         mr::YesToAll, {}, {}, 0},
        {"a folder name the host refuses, asking", dotNamesRefused, NameRefused, ConfrictNothing, mr::Cancel, {}, {}, 0},
        {"a folder name the host refuses, overwriting", dotNamesRefused, NameRefused, ConfrictOverwrite, mr::YesToAll,
         {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const QString commandLog = dir.path() + QStringLiteral("/commands.log");
        FtpServer server(c.ServerArgs + QStringList{QStringLiteral("--command-log"), commandLog});
        ASSERT_GT(server.Port(), 0);
        TFtpEx pane;
        server.Configure(pane);
        Answers answers;
        answers.StoreInPlace = mr::Yes;
        answers.Conflicts.assign(c.Script.begin(), c.Script.end());
        Outcome run;
        switch (c.Where) {
        case FileHoldsName:
            server.MakeFile(QStringLiteral("x"), "a file");
            WriteFile(dir.path() + QStringLiteral("/x/a.txt"), "mine");
            run = Upload(pane, {dir.path() + QStringLiteral("/x")}, {QStringLiteral("/x")}, c.Mode, c.Answer);
            EXPECT_TRUE(run.Log.contains(QStringLiteral("FtpMakeDir: /x .... 失敗: 同名のファイルがあるためフォルダを作れません")))
                << run.Log.toStdString();
            EXPECT_FALSE(run.Log.contains(QStringLiteral("a.txt"))) << run.Log.toStdString();
            EXPECT_EQ(server.Read(QStringLiteral("x")), QByteArray("a file"));
            EXPECT_EQ(NamesIn(server, QString()), QStringList{QStringLiteral("x")});
            break;
        case DropBox: {
            server.MakeFile(QStringLiteral("in/x"), "theirs");
            WriteFile(dir.path() + QStringLiteral("/in/x"), "mine");
            run = Upload(pane, {dir.path() + QStringLiteral("/in")}, {QStringLiteral("/in")}, c.Mode, c.Answer);
            EXPECT_EQ(server.Read(QStringLiteral("in/x")), c.ServerHolds) << run.Log.toStdString();
            EXPECT_EQ(NamesIn(server, QStringLiteral("in")), QStringList{QStringLiteral("x")});
            for (const QString& line : answers.Info.mid(2))
                EXPECT_TRUE(line.endsWith(QStringLiteral("コピー先が不明"))) << line.toStdString();
            // A drop box its parent lists is there: MKD's refusal is no failure.
            const bool shown = !c.ServerArgs.contains(QStringLiteral("--hide"));
            if (shown) {
                EXPECT_TRUE(run.Log.contains(QStringLiteral("FtpMakeDir: /in .... 既存のフォルダを使います")))
                    << run.Log.toStdString();
            }
            // Kept where nothing told whether a file is there, x reads as
            // not stored, asked or not, and why: in a folder whose MKD was
            // refused and that nothing shows, the folder's reason.
            if (c.ServerHolds == "theirs") {
                EXPECT_TRUE(run.Log.contains(shown ? QStringLiteral("失敗: 同名のファイルがあるか確かめられないため保存しません")
                                                   : QStringLiteral("失敗: フォルダを作れないため保存しません")))
                    << run.Log.toStdString();
            }
            break;
        }
        case DropBoxBesideAFile: {
            server.MakeFile(QStringLiteral("up/index.html"), "index");
            server.MakeFile(QStringLiteral("up/drop/report.txt"), "theirs");
            WriteFile(dir.path() + QStringLiteral("/drop/report.txt"), "mine");
            WriteFile(dir.path() + QStringLiteral("/drop/new.txt"), "new");
            run = Upload(pane, {dir.path() + QStringLiteral("/drop")}, {QStringLiteral("/up/drop")}, c.Mode, c.Answer);
            EXPECT_EQ(server.Read(QStringLiteral("up/drop/report.txt")), c.ServerHolds) << run.Log.toStdString();
            EXPECT_EQ(server.Read(QStringLiteral("up/drop/new.txt")), QByteArray("new")) << run.Log.toStdString();
            const QString line = run.Log.split(u'\n').filter(QStringLiteral("FtpUpload: report.txt")).join(u'\n');
            // Its MDTM refused where a made-up name's is "no such file": it is there.
            EXPECT_TRUE(line.contains(QStringLiteral("中止:なにもしない"))) << run.Log.toStdString();
            EXPECT_FALSE(line.contains(QStringLiteral("確かめられない"))) << run.Log.toStdString();
            break;
        }
        case NameRefused: {
            server.MakeFile(QStringLiteral("up/other.txt"), "other");
            WriteFile(dir.path() + QStringLiteral("/.git/a.txt"), "mine");
            WriteFile(dir.path() + QStringLiteral("/.git/b.txt"), "mine");
            WriteFile(dir.path() + QStringLiteral("/z.txt"), "arrives");
            run = Upload(pane, {dir.path() + QStringLiteral("/.git"), dir.path() + QStringLiteral("/z.txt")},
                         {QStringLiteral("/up/.git"), QStringLiteral("/up/z.txt")}, c.Mode, c.Answer);
            EXPECT_EQ(server.Read(QStringLiteral("up/z.txt")), QByteArray("arrives")) << run.Log.toStdString();
            EXPECT_EQ(NamesIn(server, QStringLiteral("up")), (QStringList{QStringLiteral("other.txt"), QStringLiteral("z.txt")}));
            for (const char* name : {"a.txt", "b.txt"}) {
                const QString line =
                    run.Log.split(u'\n').filter(QStringLiteral("FtpUpload: ") + QLatin1String(name)).join(u'\n');
                EXPECT_TRUE(line.contains(QStringLiteral("失敗: フォルダを作れないため保存しません (550 Prohibited file name.)")))
                    << run.Log.toStdString();
            }
            EXPECT_FALSE(run.Log.contains(QStringLiteral("中止:なにもしない"))) << run.Log.toStdString();
            break;
        }
        case NoSuchFolder:
        case NoSuchFolderOfMany:
            server.MakeDir(QStringLiteral("up"));
            if (c.Beside) server.MakeFile(QStringLiteral("up/other.txt"), "other");
            WriteFile(dir.path() + QStringLiteral("/sub/a.txt"), "mine");
            if (c.Where == NoSuchFolderOfMany) {
                WriteFile(dir.path() + QStringLiteral("/sub/b.txt"), "mine");
                WriteFile(dir.path() + QStringLiteral("/sub/c.txt"), "mine");
            }
            WriteFile(dir.path() + QStringLiteral("/z.txt"), "arrives");
            run = Upload(pane, {dir.path() + QStringLiteral("/sub"), dir.path() + QStringLiteral("/z.txt")},
                         {QStringLiteral("/up/sub"), QStringLiteral("/up/z.txt")}, c.Mode, c.Answer);
            EXPECT_TRUE(run.Log.contains(QStringLiteral("FtpMakeDir: /up/sub .... 失敗: 550 Not enough privileges.")))
                << run.Log.toStdString();
            EXPECT_EQ(server.Read(QStringLiteral("up/z.txt")), QByteArray("arrives")) << run.Log.toStdString();
            const QStringList upHolds = c.Beside ? QStringList{QStringLiteral("other.txt"), QStringLiteral("z.txt")}
                                                 : QStringList{QStringLiteral("z.txt")};
            EXPECT_EQ(NamesIn(server, QStringLiteral("up")), upHolds);
            if (c.Mode == ConfrictOverwrite) {
                EXPECT_TRUE(run.Log.contains(QStringLiteral("失敗: フォルダを作れないため保存しません (550 No such file")))
                    << run.Log.toStdString();
                // The first store shows the folder is not there: the rest of
                // it is not tried.
                if (c.Where == NoSuchFolderOfMany) {
                    EXPECT_EQ(run.Log.count(QRegularExpression(QStringLiteral("^FtpUpload: [abc]\\.txt \\.\\.\\.\\.$"),
                                                               QRegularExpression::MultilineOption)),
                              3)
                        << run.Log.toStdString();
                    EXPECT_LE(CommandsTaken(commandLog).filter(QRegularExpression(QStringLiteral("^STOR "))).size(), 3)
                        << CommandsTaken(commandLog).join(u'\n').toStdString();
                }
            }
            // Each file fails with the folder's reason, never one about a
            // file of its name.
            if (c.Where == NoSuchFolderOfMany) {
                EXPECT_EQ(run.Log.count(QRegularExpression(QStringLiteral("^FtpUpload: [abc]\\.txt \\.\\.\\.\\. .*失敗: "
                                                                          "フォルダを作れないため保存しません"),
                                                           QRegularExpression::MultilineOption)),
                          3)
                    << run.Log.toStdString();
                EXPECT_FALSE(run.Log.contains(QStringLiteral("同名のファイルがあるか"))) << run.Log.toStdString();
            }
            // Nothing in it is asked about with a CWD of its own: each file
            // costs no refusal that a server answers slowly.
            EXPECT_LE(CommandsTaken(commandLog).filter(QRegularExpression(QStringLiteral("^CWD "))).size(), 3)
                << CommandsTaken(commandLog).join(u'\n').toStdString();
            break;
        }
        EXPECT_EQ(run.Succeeded, c.Succeeds) << run.Log.toStdString();
        EXPECT_EQ(answers.Info.size() / 4, c.Questions) << run.Log.toStdString();
        EXPECT_EQ(answers.StoreInPlaceAsked.size(), c.InPlaceAsked) << run.Log.toStdString();
    }
}

// A folder whose name the host refuses (.git where no dot-name is allowed,
// each refused CWD answered later than the last, as by Pure-FTPd) is
// learnt once, whichever road makes folders: on the way in, or on the way
// to each file (空のフォルダを作らない, a filtered upload, upload-move or move
// within). Its later files cost no command and fail with the host's reason;
// the rest arrives, and what was not stored stays where it was.
TEST_F(UploadSafety, AFolderNameTheHostRefusesIsLearntOnceOnEveryRoad)
{
    enum Via { Upload, UploadMove, MoveWithin };
    struct Case {
        const char* Name;
        Via How;
        bool Filtered;   // a name filter ("*.txt"), so folders are made on the way to a file
        bool NoEmptyDir; // 空のフォルダを作らない
    };
    const Case cases[] = {
        {"upload, folders made on the way in", Upload, false, false},
        {"upload, no empty folders", Upload, false, true},
        {"upload-move, filtered", UploadMove, true, false},
        {"move within, filtered", MoveWithin, true, false},
    };
    constexpr int kFiles = 6;
    FindCriteria txt;
    txt.FilePattern = QStringLiteral("*.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const QString commandLog = dir.path() + QStringLiteral("/commands.log");
        FtpServer server({QStringLiteral("--no-dot-names"), QStringLiteral("--slow-refused-cwd"), QStringLiteral("0.02"),
                          QStringLiteral("--command-log"), commandLog});
        ASSERT_GT(server.Port(), 0);
        server.MakeDir(QStringLiteral("up"));
        const QString local = dir.path() + QStringLiteral("/pack");
        for (int i = 0; i < kFiles; ++i) {
            const QString rel = QStringLiteral("pack/.git/f%1.txt").arg(i);
            if (c.How == MoveWithin) server.MakeFile(QStringLiteral("src/") + rel, "mine");
            else WriteFile(dir.path() + u'/' + rel, "mine");
        }
        if (c.How == MoveWithin) server.MakeFile(QStringLiteral("src/pack/z.txt"), "arrives");
        else WriteFile(local + QStringLiteral("/z.txt"), "arrives");
        TFtpEx pane;
        server.Configure(pane);
        CapturedLog log;
        std::unique_ptr<TFileOperationThread> w;
        const FindCriteria* criteria = c.Filtered ? &txt : nullptr;
        if (c.How == MoveWithin) {
            w = std::make_unique<TFtpMove>(&pane, QStringList{QStringLiteral("/src/pack")},
                                           QStringList{QStringLiteral("/up/pack")}, criteria, nullptr, mr::YesToAll,
                                           CurrentOperationContext());
        } else if (c.How == UploadMove) {
            w = std::make_unique<TFtpUploadMove>(&pane, QStringList{local}, QStringList{QStringLiteral("/up/pack")},
                                                 criteria, nullptr, mr::YesToAll, CurrentOperationContext());
        } else {
            CopyOptions o;
            o.NoMakeEmptyDir = c.NoEmptyDir;
            w = std::make_unique<TFtpUpload>(&pane, QStringList{local}, QStringList{QStringLiteral("/up/pack")}, criteria,
                                             &o, mr::YesToAll, CurrentOperationContext());
        }
        RunWorker(*w);
        const QString text = Joined(log);
        EXPECT_FALSE(w->Succeeded) << text.toStdString();
        EXPECT_EQ(server.Read(QStringLiteral("up/pack/z.txt")), QByteArray("arrives")) << text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(server.Local(QStringLiteral("up/pack/.git")))) << text.toStdString();
        const QString why = QStringLiteral("失敗: フォルダを作れないため%1しません (550 Prohibited file name.)")
                                .arg(c.How == MoveWithin ? QStringLiteral("移動") : QStringLiteral("保存"));
        const QString item = c.How == MoveWithin ? QStringLiteral("FtpMoveFile: ") : QStringLiteral("FtpUpload: ");
        for (int i = 0; i < kFiles; ++i) {
            const QString name = QStringLiteral("f%1.txt").arg(i);
            const QString line = text.split(u'\n').filter(item + name + QStringLiteral(" ....")).join(u'\n');
            EXPECT_TRUE(line.contains(why)) << text.toStdString();
            if (c.How == MoveWithin)
                EXPECT_EQ(server.Read(QStringLiteral("src/pack/.git/") + name), QByteArray("mine"));
            else
                EXPECT_TRUE(QFileInfo::exists(local + QStringLiteral("/.git/") + name));
        }
        // The folder is asked about for its first file alone: a refused MKD
        // and the looks that tell it is not there.
        const QStringList taken = CommandsTaken(commandLog);
        EXPECT_LE(taken.filter(QStringLiteral("/up/pack/.git")).size(), 8) << taken.join(u'\n').toStdString();
        EXPECT_LE(taken.filter(QRegularExpression(QStringLiteral("^CWD /up/pack/\\.git"))).size(), 3)
            << taken.join(u'\n').toStdString();
        ResetCommandState();
    }
}

// A 550 that may mean "not allowed" (ProFTPD's <Limit SIZE> DenyAll, or
// <Limit READ> in an upload-only folder, answers SIZE of a file it has
// "550 ...: Operation not permitted", and MDTM 213) never vouches for a
// name's absence. Under "do nothing" the server's file is kept by the
// upload, the upload-move (whose local file stays too), the move within and
// the rename, where another client stored the name after the job's listing,
// and where a dot-name a plain LIST leaves out was there from the start. A
// server that refuses the hidden name (Pure-FTPd -x) has each name looked
// at right before its plain store. Where SIZE says "No such file or
// directory" of every name, the upload's own file there included, its 550
// vouches for nothing and MDTM tells. A name nothing holds (new.txt) goes
// up, is moved onto and renamed to.
// A refusal is of one name: where the server answers for a.txt and keeps
// index.php or .htaccess from the user (ProFTPD's <Limit READ DIRS>
// DenyAll on *.php or .ht*, its listing leaving them out), its "Operation
// not permitted", beside "No such file or directory" for a made-up name of
// the same form, says they are there: they are kept under each conflict
// answer, and from a rename of INDEX.PHP, which the host shows (its rule
// keeps case), to index.php, while its "No such file or directory" lets a
// new .htpasswd go up beside them. Another name refused by the same rule
// says nothing of the name: the job's own hidden file (a rule on dot-names
// too), or a listed 0.php (the rule without hiding, HideFiles on
// secret.php alone), never makes the listing vouch for secret.php, for
// the upload, the upload-move, the move within, the rename and the bulk
// rename, in letter case alone too; fresh.php and .newdot, which the
// server says are not there, go up unasked. An upload-only folder (its
// listing refused) takes new names unasked and keeps the one the host
// keeps, in the words of IIS in Japanese and English, FileZilla Server
// 0.9 and 1.x and a NAS's BSD-style ftpd. ProFTPD quotes
// the path in each 550: a new name or a folder holding words of refusal
// (forbidden.html, permissions.php, src/Authorization) goes up, unasked,
// and is moved onto and renamed to.
TEST_F(UploadSafety, A550ThatMayMeanNotAllowedNeverVouchesForAbsence)
{
    enum Via { Upload, UploadMove, MoveWithin, Rename, BulkRename };
    const auto args = [](std::initializer_list<const char*> words) {
        QStringList out;
        for (const char* w : words) out << QString::fromLatin1(w);
        return out;
    };
    const QStringList noSize = args({"--deny-probe", "SIZE"});
    const QStringList noSizeNorMdtm = noSize + args({"--deny-probe", "MDTM"});
    const QStringList noQuestion = noSizeNorMdtm + args({"--deny-probe", "MLST"});
    const QStringList storedLater = args({"--write-after-list", "up/f.txt"});
    // SIZE says "No such file or directory" of every name, files there among them.
    const QStringList sizeMisleads = noSize + args({"--deny-words", "No such file or directory"});
    // A plain LIST (no options) leaves dot-names out, and no MLST: only
    // SIZE and MDTM can tell of /up/.htaccess.
    const QStringList dotsUnlisted = args({"--vsftpd-list", "--no-mlst"});
    const QStringList hiddenNameRefused = args({"--no-dot-names"});
    const QStringList phpWithheld = args({"--withhold", "up/*.php"});
    const QStringList htWithheld = args({"--withhold", "up/.ht*"});
    const QString authorization = QStringLiteral("src/Authorization");
    const QStringList phpWithheldThere = args({"--withhold", "src/Authorization/*.php"});
    // A web host's rules per name, each refusing also the job's own hidden file.
    const QStringList phpAndDotsWithheld = args({"--withhold", "up/*.php", "--withhold", "up/.*"});
    // *.php refused and listed, secret.php alone hidden.
    const QStringList phpRefusedOneHidden = args({"--deny-read", "up/*.php", "--hide", "up/secret.php"});
    const QString secret = QStringLiteral("secret.php");
    // An upload-only folder, as each server words it.
    const auto uploadOnly = [&](const char* server) {
        return args({"--upload-only", "up", "--withhold", "up/index.php", "--speak", server});
    };
    struct Case {
        const char* Name;
        QStringList ServerArgs;
        Via How;
        QString Target;          // the name in In the job stores, "theirs" kept there
        bool TheirsFromStart;    // else another client stores it after the job's listing
        QString Fresh = QStringLiteral("new.txt"); // a name nothing holds, which each operation gives a file
        int Mode = ConfrictNothing;
        int Answer = mr::YesToAll;               // mr::YesToAll: the mode without asking
        std::vector<std::pair<int, int>> Script = {}; // answers to the conflict question
        int Asked = 0;
        QString Says = QStringLiteral("中止:なにもしない");
        QString In = QStringLiteral("up");   // the folder
        QString From = QStringLiteral("a.txt"); // the file In holds, which the rename renames
        // Kept where nothing told whether a file stands at the name: the
        // line says so after Says, and the job fails (empty: it is told).
        QString Untold = {};
        QString Listed = {}; // another file In holds, listed first
    };
    const QString notStored = QStringLiteral("失敗: 同名のファイルがあるか確かめられないため保存しません");
    const QString notMoved = QStringLiteral("失敗: 同名のファイルがあるか確かめられないため移動しません");
    const Case cases[] = {
        {"upload, SIZE denied", noSize + storedLater, Upload, QStringLiteral("f.txt"), false},
        {"upload, SIZE and MDTM denied: MLST tells", noSizeNorMdtm + storedLater, Upload, QStringLiteral("f.txt"), false},
        {"upload, SIZE, MDTM and MLST denied: a listing anew tells", noQuestion + storedLater, Upload,
         QStringLiteral("f.txt"), false},
        {"upload-move, SIZE denied", noSize + storedLater, UploadMove, QStringLiteral("f.txt"), false},
        {"upload, SIZE says no such file of every name", sizeMisleads + storedLater, Upload, QStringLiteral("f.txt"),
         false},
        {"upload, SIZE denied, a dot-name unlisted: MDTM tells", noSize + dotsUnlisted, Upload,
         QStringLiteral(".htaccess"), true},
        {"upload, SIZE and MDTM denied, a dot-name unlisted: nothing tells", noSizeNorMdtm + dotsUnlisted, Upload,
         QStringLiteral(".htaccess"), true, QStringLiteral("new.txt"), ConfrictNothing, mr::YesToAll, {}, 0,
         QStringLiteral("中止:なにもしない"), QStringLiteral("up"), QStringLiteral("a.txt"), notStored},
        {"upload-move, SIZE denied, a dot-name unlisted", noSize + dotsUnlisted, UploadMove,
         QStringLiteral(".htaccess"), true},
        {"move within, SIZE denied, a dot-name unlisted", noSize + dotsUnlisted, MoveWithin,
         QStringLiteral(".htaccess"), true},
        {"rename, SIZE denied, a dot-name unlisted", noSize + dotsUnlisted, Rename, QStringLiteral(".htaccess"), true},
        {"upload, hidden name refused", hiddenNameRefused + storedLater, Upload, QStringLiteral("f.txt"), false},
        {"upload-move, hidden name refused", hiddenNameRefused + storedLater, UploadMove, QStringLiteral("f.txt"),
         false},
        {"upload, a name withheld", phpWithheld, Upload, QStringLiteral("index.php"), true},
        {"upload, a dot-name withheld, a new one beside it", htWithheld, Upload, QStringLiteral(".htaccess"), true,
         QStringLiteral(".htpasswd")},
        {"upload asking, a name withheld", phpWithheld, Upload, QStringLiteral("index.php"), true,
         QStringLiteral("new.txt"), ConfrictNothing, mr::Cancel, {{mr::Yes, ConfrictNothing}}, 1},
        {"upload, overwrite when newer, a name withheld", phpWithheld, Upload, QStringLiteral("index.php"), true,
         QStringLiteral("new.txt"), ConfrictOverwriteNewer, mr::YesToAll, {}, 0, QStringLiteral("中止:日付が不明")},
        {"upload-move, a dot-name withheld", htWithheld, UploadMove, QStringLiteral(".htaccess"), true},
        {"move within, a name withheld", phpWithheld, MoveWithin, QStringLiteral("index.php"), true},
        {"rename, a name withheld", phpWithheld, Rename, QStringLiteral("index.php"), true},
        {"rename in letter case alone onto a name withheld", phpWithheld, Rename, QStringLiteral("index.php"), true,
         QStringLiteral("new.txt"), ConfrictNothing, mr::YesToAll, {}, 0, QStringLiteral("中止:なにもしない"),
         QStringLiteral("up"), QStringLiteral("INDEX.PHP")},
        {"upload, hidden name refused, a name withheld", phpWithheld + hiddenNameRefused, Upload,
         QStringLiteral("index.php"), true},
        // Words of refusal in the path the server quotes.
        {"upload, a new name with words of refusal", phpWithheld, Upload, QStringLiteral("index.php"), true,
         QStringLiteral("forbidden.html")},
        {"upload, a new name with words of refusal, one the server would withhold", phpWithheld, Upload,
         QStringLiteral("index.php"), true, QStringLiteral("permissions.php")},
        {"upload asking, a new name with words of refusal", phpWithheld, Upload, QStringLiteral("index.php"), true,
         QStringLiteral("unauthorized.html"), ConfrictNothing, mr::Cancel, {{mr::Yes, ConfrictNothing}}, 1},
        {"upload-move, a new name with words of refusal", phpWithheld, UploadMove, QStringLiteral("index.php"), true,
         QStringLiteral("forbidden.html")},
        {"move within onto a new name with words of refusal", phpWithheld, MoveWithin, QStringLiteral("index.php"),
         true, QStringLiteral("forbidden.html")},
        {"rename to a new name with words of refusal", phpWithheld, Rename, QStringLiteral("index.php"), true,
         QStringLiteral("unauthorized.html")},
        {"upload into a folder with words of refusal", phpWithheldThere, Upload, QStringLiteral("index.php"), true,
         QStringLiteral("x.php"), ConfrictNothing, mr::YesToAll, {}, 0, QStringLiteral("中止:なにもしない"), authorization},
        {"upload asking, into a folder with words of refusal", phpWithheldThere, Upload, QStringLiteral("index.php"),
         true, QStringLiteral("x.php"), ConfrictNothing, mr::Cancel, {{mr::Yes, ConfrictNothing}}, 1,
         QStringLiteral("中止:なにもしない"), authorization},
        {"move within, into a folder with words of refusal", phpWithheldThere, MoveWithin, QStringLiteral("index.php"),
         true, QStringLiteral("x.php"), ConfrictNothing, mr::YesToAll, {}, 0, QStringLiteral("中止:なにもしない"),
         authorization},
        {"rename, in a folder with words of refusal", phpWithheldThere, Rename, QStringLiteral("index.php"), true,
         QStringLiteral("x.php"), ConfrictNothing, mr::YesToAll, {}, 0, QStringLiteral("中止:なにもしない"),
         authorization},
        // Another name's refusal: the job's own hidden file's, under a rule on dot-names.
        {"upload, the own file refused too", phpAndDotsWithheld, Upload, secret, true, QStringLiteral("fresh.php")},
        {"upload asking, the own file refused too", phpAndDotsWithheld, Upload, secret, true,
         QStringLiteral(".newdot"), ConfrictNothing, mr::Cancel, {{mr::Yes, ConfrictNothing}}, 1},
        {"upload, overwrite when newer, the own file refused too", phpAndDotsWithheld, Upload, secret, true,
         QStringLiteral("fresh.php"), ConfrictOverwriteNewer, mr::YesToAll, {}, 0, QStringLiteral("中止:日付が不明")},
        {"upload-move, the own file refused too", phpAndDotsWithheld, UploadMove, secret, true},
        {"move within, a dot-name refused too", phpAndDotsWithheld, MoveWithin, secret, true,
         QStringLiteral(".newdot")},
        // A listed file's: 0.php, refused by the rule that keeps secret.php.
        {"upload, a listed file refused too", phpRefusedOneHidden, Upload, secret, true, QStringLiteral("fresh.php"),
         ConfrictNothing, mr::YesToAll, {}, 0, QStringLiteral("中止:なにもしない"), QStringLiteral("up"),
         QStringLiteral("0.php")},
        {"upload asking, a listed file refused too", phpRefusedOneHidden, Upload, secret, true,
         QStringLiteral("fresh.php"), ConfrictNothing, mr::Cancel, {{mr::Yes, ConfrictNothing}}, 1,
         QStringLiteral("中止:なにもしない"), QStringLiteral("up"), QStringLiteral("0.php")},
        {"upload-move, a listed file refused too", phpRefusedOneHidden, UploadMove, secret, true,
         QStringLiteral("new.txt"), ConfrictNothing, mr::YesToAll, {}, 0, QStringLiteral("中止:なにもしない"),
         QStringLiteral("up"), QStringLiteral("0.php")},
        {"move within, a listed file refused too", phpRefusedOneHidden, MoveWithin, secret, true,
         QStringLiteral("fresh.php"), ConfrictNothing, mr::YesToAll, {}, 0, QStringLiteral("中止:なにもしない"),
         QStringLiteral("up"), QStringLiteral("0.php")},
        {"rename, a listed file refused too", phpRefusedOneHidden, Rename, secret, true, QStringLiteral("new.txt"),
         ConfrictNothing, mr::YesToAll, {}, 0, QStringLiteral("中止:なにもしない"), QStringLiteral("up"),
         QStringLiteral("draft.txt"), {}, QStringLiteral("0.php")},
        {"bulk rename, a listed file refused too", phpRefusedOneHidden, BulkRename, secret, true,
         QStringLiteral("new.txt"), ConfrictNothing, mr::YesToAll, {}, 0, QStringLiteral("中止:なにもしない"),
         QStringLiteral("up"), QStringLiteral("draft.txt"), {}, QStringLiteral("0.php")},
        {"rename in letter case alone, a listed file refused too", phpRefusedOneHidden, Rename, secret, true,
         QStringLiteral("new.txt"), ConfrictNothing, mr::YesToAll, {}, 0, QStringLiteral("中止:なにもしない"),
         QStringLiteral("up"), QStringLiteral("SECRET.PHP"), {}, QStringLiteral("0.php")},
        {"bulk rename in letter case alone, a listed file refused too", phpRefusedOneHidden, BulkRename, secret, true,
         QStringLiteral("new.txt"), ConfrictNothing, mr::YesToAll, {}, 0, QStringLiteral("中止:なにもしない"),
         QStringLiteral("up"), QStringLiteral("SECRET.PHP"), {}, QStringLiteral("0.php")},
        // An upload-only folder, in each server's words; the host keeps index.php.
        {"upload into an upload-only folder, IIS in Japanese", uploadOnly("iis-ja"), Upload,
         QStringLiteral("index.php"), true},
        {"upload asking, into an upload-only folder, IIS in Japanese", uploadOnly("iis-ja"), Upload,
         QStringLiteral("index.php"), true, QStringLiteral("new.txt"), ConfrictNothing, mr::Cancel,
         {{mr::Yes, ConfrictNothing}}, 1},
        {"upload into an upload-only folder, IIS in English", uploadOnly("iis-en"), Upload,
         QStringLiteral("index.php"), true},
        {"upload into an upload-only folder, FileZilla Server 0.9", uploadOnly("filezilla-0.9"), Upload,
         QStringLiteral("index.php"), true},
        {"upload into an upload-only folder, FileZilla Server 1.x", uploadOnly("filezilla-1"), Upload,
         QStringLiteral("index.php"), true, QStringLiteral("new.txt"), ConfrictNothing, mr::YesToAll, {}, 0,
         QStringLiteral("中止:なにもしない"), QStringLiteral("up"), QStringLiteral("a.txt"), notStored},
        {"upload asking, into an upload-only folder, FileZilla Server 1.x", uploadOnly("filezilla-1"), Upload,
         QStringLiteral("index.php"), true, QStringLiteral("new.txt"), ConfrictNothing, mr::Cancel,
         {{mr::Yes, ConfrictNothing}}, 1, QStringLiteral("中止:なにもしない"), QStringLiteral("up"),
         QStringLiteral("a.txt"), notStored},
        {"upload into an upload-only folder, a NAS's ftpd", uploadOnly("bsd-ftpd"), Upload,
         QStringLiteral("index.php"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FtpServer server(c.ServerArgs);
        ASSERT_GT(server.Port(), 0);
        const QString in = c.In + u'/';
        const QString remoteIn = u'/' + in;
        server.MakeFile(in + c.From, "a");
        if (!c.Listed.isEmpty()) server.MakeFile(in + c.Listed, "listed");
        if (c.TheirsFromStart) server.MakeFile(in + c.Target, "theirs");
        TFtpEx pane;
        server.Configure(pane);
        Answers answers;
        answers.Conflicts.assign(c.Script.begin(), c.Script.end());
        QTemporaryDir dir;
        const QString mine = dir.path() + u'/' + c.Target;
        const QString fresh = dir.path() + u'/' + c.Fresh;
        WriteFile(mine, "mine");
        WriteFile(fresh, "new");
        CapturedLog log;
        bool succeeded = true;
        QString item = QStringLiteral("FtpUpload: ") + c.Target;
        if (c.How == Upload || c.How == UploadMove) {
            const QStringList sources{mine, fresh};
            const QStringList dests{remoteIn + c.Target, remoteIn + c.Fresh};
            CopyOptions asking;
            asking.ConfrictMode = c.Mode;
            const std::unique_ptr<TFileOperationThread> w =
                c.Answer == mr::YesToAll
                    ? UploadWorker(c.How == UploadMove, pane, sources, dests, c.Mode)
                    : std::make_unique<TFtpUpload>(&pane, sources, dests, nullptr, &asking, c.Answer,
                                                   CurrentOperationContext());
            RunWorker(*w);
            succeeded = w->Succeeded;
            // Its line gives the store's reply, whichever way it went.
            EXPECT_TRUE(Joined(log).contains(QStringLiteral("FtpUpload: ") + c.Fresh + QStringLiteral(" .... 成功: 226 ")))
                << Joined(log).toStdString();
            // What the server keeps stays here; what went up is gone here.
            EXPECT_TRUE(QFileInfo::exists(mine));
            EXPECT_EQ(QFileInfo::exists(fresh), c.How == Upload);
        } else if (c.How == MoveWithin) {
            server.MakeFile(QStringLiteral("src/f.txt"), "mine");
            server.MakeFile(QStringLiteral("src/g.txt"), "new");
            MoveOptions o;
            o.ConfrictMode = ConfrictNothing;
            TFtpMove w(&pane, {QStringLiteral("/src/f.txt"), QStringLiteral("/src/g.txt")},
                       {remoteIn + c.Target, remoteIn + c.Fresh}, nullptr, &o, mr::YesToAll, CurrentOperationContext());
            RunWorker(w);
            EXPECT_EQ(server.Read(QStringLiteral("src/f.txt")), QByteArray("mine"));
            EXPECT_FALSE(QFileInfo::exists(server.Local(QStringLiteral("src/g.txt"))));
            succeeded = w.Succeeded;
            item = QStringLiteral("FtpMoveFile: f.txt");
        } else if (c.How == Rename) {
            server.MakeFile(in + QStringLiteral("b.txt"), "new");
            PaneWindow window;
            NotifyWindow(window);
            pane.Connect();
            succeeded = RenameOneEntry(pane, window, u'/' + c.In, c.From, c.Target);
            EXPECT_EQ(server.Read(in + c.From), QByteArray("a"));
            EXPECT_TRUE(RenameOneEntry(pane, window, u'/' + c.In, QStringLiteral("b.txt"), c.Fresh));
        } else {
            server.MakeFile(in + QStringLiteral("b.txt"), "new");
            const auto renameAll = [&](const QString& from, const QString& to) {
                FtpModifyAllSettings s;
                s.ChgFName = true;
                TFtpModifyAll w(&pane, {remoteIn + from}, s, SimpleReplaceRule(from, to, false, 0),
                                CurrentOperationContext());
                RunWorker(w);
                return bool(w.Succeeded);
            };
            succeeded = renameAll(c.From, c.Target);
            EXPECT_EQ(server.Read(in + c.From), QByteArray("a"));
            EXPECT_TRUE(renameAll(QStringLiteral("b.txt"), c.Fresh));
        }
        const QString text = Joined(log);
        EXPECT_EQ(server.Read(in + c.Fresh), QByteArray("new")) << text.toStdString();
        EXPECT_EQ(server.Read(in + c.Target), QByteArray("theirs")) << text.toStdString();
        EXPECT_EQ(answers.Info.size() / 4, c.Asked) << text.toStdString();
        if (c.How == Rename || c.How == BulkRename) {
            EXPECT_FALSE(succeeded);
        } else {
            const QString line = text.split(u'\n').filter(item).join(u'\n');
            EXPECT_TRUE(line.contains(c.Says + (c.Untold.isEmpty() ? QString() : u' ' + c.Untold))) << text.toStdString();
            // Told: its line does not say nothing could tell.
            EXPECT_EQ(line.contains(QStringLiteral("確かめられない")), !c.Untold.isEmpty()) << text.toStdString();
            if (!c.Untold.isEmpty()) {
                EXPECT_FALSE(succeeded);
            }
        }
        if (!c.Listed.isEmpty()) {
            EXPECT_EQ(server.Read(in + c.Listed), QByteArray("listed"));
        }
        // No hidden file stays.
        for (const QString& name : NamesIn(server, c.In))
            EXPECT_FALSE(name.startsWith(QStringLiteral(".vesk2-"))) << text.toStdString();
        ResetCommandState();
    }
}

// A folder whose listing, had whole, holds folders alone (up/sub) holds no
// file to weigh a 550 that says neither against ("Could not get file
// size.", as vsftpd and Pure-FTPd say of a name they do not have): as in
// an empty folder, the name's own answer is all there is, so a new .env
// goes up (and is moved in) with no question, under each conflict answer.
TEST_F(UploadSafety, ANewDotFileGoesIntoAFolderOfFoldersUnasked)
{
    enum Via { Upload, UploadMove, MoveWithin };
    struct Case {
        const char* Name;
        Via How;
        int Answer; // mr::YesToAll: keep existing without asking
    };
    const Case cases[] = {
        {"upload, keeping by the setting", Upload, mr::YesToAll},
        {"upload, asking", Upload, mr::Cancel},
        {"upload-move", UploadMove, mr::YesToAll},
        {"move within, asking", MoveWithin, mr::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Names the server has not are answered in words that say neither, and no MLST.
        FtpServer server({QStringLiteral("--vsftpd-list"), QStringLiteral("--no-mlst")});
        ASSERT_GT(server.Port(), 0);
        server.MakeDir(QStringLiteral("up/sub"));
        TFtpEx pane;
        server.Configure(pane);
        pane.ListOpt = QStringLiteral("-alL"); // the dot-names too, and "." and ".."
        Answers answers;
        QTemporaryDir dir;
        const QString local = dir.path() + QStringLiteral("/.env");
        WriteFile(local, "mine");
        CapturedLog log;
        std::unique_ptr<TFileOperationThread> w;
        if (c.How == MoveWithin) {
            server.MakeFile(QStringLiteral("src/.env"), "mine");
            MoveOptions o;
            o.ConfrictMode = ConfrictNothing;
            w = std::make_unique<TFtpMove>(&pane, QStringList{QStringLiteral("/src/.env")},
                                           QStringList{QStringLiteral("/up/.env")}, nullptr, &o, c.Answer,
                                           CurrentOperationContext());
        } else if (c.How == UploadMove) {
            w = UploadWorker(true, pane, {local}, {QStringLiteral("/up/.env")}, ConfrictNothing);
        } else {
            CopyOptions o;
            o.ConfrictMode = ConfrictNothing;
            w = std::make_unique<TFtpUpload>(&pane, QStringList{local}, QStringList{QStringLiteral("/up/.env")}, nullptr,
                                             &o, c.Answer, CurrentOperationContext());
        }
        RunWorker(*w);
        const QString text = Joined(log);
        EXPECT_TRUE(w->Succeeded) << text.toStdString();
        EXPECT_EQ(server.Read(QStringLiteral("up/.env")), QByteArray("mine")) << text.toStdString();
        EXPECT_TRUE(answers.Info.isEmpty()) << answers.Info.join(u'\n').toStdString();
        EXPECT_EQ(NamesIn(server, QStringLiteral("up")), (QStringList{QStringLiteral(".env"), QStringLiteral("sub")}));
        ResetCommandState();
    }
}

// A folder with the sticky bit, shared by the server's users (as /tmp):
// another user's f.txt there may be neither renamed over nor aside, nor
// stored onto. Under "overwrite" its rename is refused and so is the store
// straight onto it, which fails that file alone in the server's words; the
// files after it still go up under hidden names, as before: a refused
// rename over a file that stands there speaks of that file, not of the
// hidden-name route.
TEST_F(UploadSafety, ARenameRefusedOverAnotherUsersFileSpeaksOfThatFileAlone)
{
    QTemporaryDir dir;
    const QString commandLog = dir.path() + QStringLiteral("/commands.log");
    FtpServer server({QStringLiteral("--others-file"), QStringLiteral("shared/f.txt"), QStringLiteral("--command-log"),
                      commandLog});
    ASSERT_GT(server.Port(), 0);
    server.MakeFile(QStringLiteral("shared/f.txt"), "theirs");
    QStringList sources, dests;
    for (const char* name : {"f.txt", "g.txt", "h.txt"}) {
        WriteFile(dir.path() + QStringLiteral("/src/") + QLatin1String(name), "mine");
        sources << dir.path() + QStringLiteral("/src/") + QLatin1String(name);
        dests << QStringLiteral("/shared/") + QLatin1String(name);
    }
    TFtpEx pane;
    server.Configure(pane);
    Answers answers;
    answers.StoreInPlace = mr::Yes;
    const Outcome run = Upload(pane, sources, dests, ConfrictOverwrite, mr::YesToAll);
    EXPECT_FALSE(run.Succeeded) << run.Log.toStdString();
    EXPECT_EQ(server.Read(QStringLiteral("shared/f.txt")), QByteArray("theirs"));
    EXPECT_EQ(server.Read(QStringLiteral("shared/g.txt")), QByteArray("mine")) << run.Log.toStdString();
    EXPECT_EQ(server.Read(QStringLiteral("shared/h.txt")), QByteArray("mine")) << run.Log.toStdString();
    const QString line = run.Log.split(u'\n').filter(QStringLiteral("FtpUpload: f.txt")).join(u'\n');
    EXPECT_TRUE(line.contains(QStringLiteral("失敗: 550 /shared/f.txt: Permission denied"))) << run.Log.toStdString();
    const QStringList stores = CommandsTaken(commandLog).filter(QRegularExpression(QStringLiteral("^STOR ")));
    EXPECT_EQ(stores.filter(QRegularExpression(QStringLiteral("^STOR /shared/[gh]\\.txt$"))), QStringList())
        << stores.join(u'\n').toStdString();
    EXPECT_EQ(stores.filter(QStringLiteral("STOR /shared/.vesk2-up-")).size(), 3) << stores.join(u'\n').toStdString();
    for (const QString& name : NamesIn(server, QStringLiteral("shared")))
        EXPECT_FALSE(name.startsWith(QStringLiteral(".vesk2-"))) << run.Log.toStdString();
}

// Five files whose names the host withholds, beside one new name: ProFTPD
// under <Limit READ DIRS> DenyAll on *.php (its refusal says such a name
// is there, as a made-up *.php is "No such file", but not its time), and
// FileZilla Server 1.x in an upload-only folder (its words tell nothing
// either way). An answer given for all in the question holds for every
// later one, and "apply without asking" asks nothing: under "overwrite
// when newer" and "do nothing" each such file is kept, and every line says
// the same, why. No question of a name is asked twice.
TEST_F(UploadSafety, AnAnswerForAllHoldsForEveryNameNothingTellsOf)
{
    struct Server {
        const char* Name;
        QStringList Args;
        bool Told; // whether the refusal says the name is there
        int Stores; // the STORs the job sends: new.txt's, and where the listing vouched for the first
                    // name, its hidden file, whose look before the rename showed the rule
    };
    const Server servers[] = {
        {"ProFTPD, *.php withheld", {QStringLiteral("--withhold"), QStringLiteral("up/*.php")}, true, 2},
        {"FileZilla Server 1.x, an upload-only folder",
         {QStringLiteral("--upload-only"), QStringLiteral("up"), QStringLiteral("--withhold"), QStringLiteral("up/*.php"),
          QStringLiteral("--speak"), QStringLiteral("filezilla-1")},
         false, 1},
    };
    struct Case {
        const char* Name;
        int Mode;
        int Answer; // mr::YesToAll: without asking
        std::vector<std::pair<int, int>> Script;
        int Asked;
        QString Says;
    };
    const QString notStored = QStringLiteral(" 失敗: 同名のファイルがあるか確かめられないため保存しません");
    const Case cases[] = {
        {"overwrite when newer, without asking", ConfrictOverwriteNewer, mr::YesToAll, {}, 0,
         QStringLiteral("新しければ上書き... 中止:日付が不明")},
        {"overwrite when newer, answered for all", ConfrictNothing, mr::Yes,
         {{mr::YesToAll, ConfrictOverwriteNewer}}, 1, QStringLiteral("新しければ上書き... 中止:日付が不明")},
        {"do nothing, answered for all", ConfrictOverwrite, mr::Yes, {{mr::YesToAll, ConfrictNothing}}, 1,
         QStringLiteral("中止:なにもしない")},
    };
    constexpr int kFiles = 5;
    for (const Server& at : servers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(at.Name) + ", " + c.Name);
            QTemporaryDir dir;
            const QString commandLog = dir.path() + QStringLiteral("/commands.log");
            FtpServer server(at.Args + QStringList{QStringLiteral("--command-log"), commandLog});
            ASSERT_GT(server.Port(), 0);
            QStringList sources, dests;
            for (int i = 0; i < kFiles; ++i) {
                const QString name = QStringLiteral("f%1.php").arg(i);
                server.MakeFile(QStringLiteral("up/") + name, "theirs");
                WriteFile(dir.path() + u'/' + name, "mine");
                sources << dir.path() + u'/' + name;
                dests << QStringLiteral("/up/") + name;
            }
            WriteFile(dir.path() + QStringLiteral("/new.txt"), "new");
            sources << dir.path() + QStringLiteral("/new.txt");
            dests << QStringLiteral("/up/new.txt");
            TFtpEx pane;
            server.Configure(pane);
            Answers answers;
            answers.Conflicts.assign(c.Script.begin(), c.Script.end());
            const Outcome run = Upload(pane, sources, dests, c.Mode, c.Answer);
            // Kept where nothing told whether a file is there is no success.
            EXPECT_EQ(run.Succeeded, at.Told) << run.Log.toStdString();
            EXPECT_EQ(answers.Info.size() / 4, c.Asked) << run.Log.toStdString();
            const QString says = c.Says + (at.Told ? QString() : notStored);
            for (int i = 0; i < kFiles; ++i) {
                const QString name = QStringLiteral("f%1.php").arg(i);
                EXPECT_EQ(server.Read(QStringLiteral("up/") + name), QByteArray("theirs")) << name.toStdString();
                // The item's line as it ends.
                const QStringList line = run.Log.split(u'\n').filter(QStringLiteral("FtpUpload: ") + name + u' ');
                EXPECT_TRUE(!line.isEmpty() && line.last().endsWith(says)) << run.Log.toStdString();
            }
            EXPECT_EQ(server.Read(QStringLiteral("up/new.txt")), QByteArray("new")) << run.Log.toStdString();
            const QStringList taken = CommandsTaken(commandLog);
            EXPECT_EQ(taken.filter(QRegularExpression(QStringLiteral("^STOR "))).size(), at.Stores)
                << taken.join(u'\n').toStdString();
            for (int i = 0; i < kFiles; ++i)
                EXPECT_EQ(taken.filter(QStringLiteral("SIZE /up/f%1.php").arg(i)).size(), 1)
                    << taken.join(u'\n').toStdString();
        }
    }
}

// A server that refuses a name (a host that allows no dot-name refuses
// .env, hidden name and plain alike; its listing shows a dot-name, so it
// vouches that .env is not there) fails that file alone, in its words:
// the files before and after it go up, by a folder's walk or a selection in
// any order, and the upload-move keeps only the refused file here. Where
// nothing vouches (no dot-name listed, no MLST), it is kept in the words
// the server said of the name, not as a name nothing could tell of.
TEST_F(UploadSafety, ANameTheServerRefusesFailsAloneAndTheRestGoesOn)
{
    struct Case {
        const char* Name;
        QStringList Names; // selected in this order; empty: the folder pack
        bool Move;
        bool DotNameListed = true; // /up holds .keep
        QStringList ServerArgs = {};
    };
    const Case cases[] = {
        {"the refused name first", {QStringLiteral(".env"), QStringLiteral("a.txt"), QStringLiteral("b.txt")}, false},
        {"the refused name between", {QStringLiteral("a.txt"), QStringLiteral(".env"), QStringLiteral("b.txt")}, false},
        {"a folder's walk", {}, false},
        {"upload-move, the refused name first", {QStringLiteral(".env"), QStringLiteral("a.txt"), QStringLiteral("b.txt")},
         true},
        {"no dot-name listed, no MLST", {QStringLiteral(".env"), QStringLiteral("a.txt"), QStringLiteral("b.txt")},
         false, false, {QStringLiteral("--no-mlst")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FtpServer server(QStringList{QStringLiteral("--no-dot-names")} + c.ServerArgs);
        ASSERT_GT(server.Port(), 0);
        if (c.DotNameListed)
            server.MakeFile(QStringLiteral("up/.keep"), "");
        else
            server.MakeDir(QStringLiteral("up"));
        TFtpEx pane;
        server.Configure(pane);
        QTemporaryDir dir;
        const QString local = dir.path() + QStringLiteral("/pack");
        for (const char* name : {".env", "a.txt", "b.txt"})
            WriteFile(local + u'/' + QString::fromLatin1(name), QByteArray("data of ") + name);
        QStringList sources{local}, dests{QStringLiteral("/up/pack")};
        QString upIn = QStringLiteral("up/pack/");
        if (!c.Names.isEmpty()) {
            sources.clear();
            dests.clear();
            for (const QString& name : c.Names) {
                sources << local + u'/' + name;
                dests << QStringLiteral("/up/") + name;
            }
            upIn = QStringLiteral("up/");
        }
        CapturedLog log;
        const std::unique_ptr<TFileOperationThread> w = UploadWorker(c.Move, pane, sources, dests, ConfrictNothing);
        RunWorker(*w);
        const QString text = Joined(log);
        EXPECT_FALSE(w->Succeeded);
        for (const char* name : {"a.txt", "b.txt"})
            EXPECT_EQ(server.Read(upIn + QString::fromLatin1(name)), QByteArray("data of ") + name) << text.toStdString();
        // Its last line, kept by the setting or refused by the store.
        const QStringList env = text.split(u'\n').filter(QStringLiteral("FtpUpload: .env .... "));
        EXPECT_TRUE(!env.isEmpty() && env.last().contains(QStringLiteral(" 失敗: 550 Prohibited file name.")))
            << text.toStdString();
        EXPECT_TRUE(QFileInfo::exists(local + QStringLiteral("/.env")));
        EXPECT_EQ(QFileInfo::exists(local + QStringLiteral("/a.txt")), !c.Move);
        for (const QString& name : NamesIn(server, upIn.chopped(1)))
            EXPECT_TRUE(!name.startsWith(u'.') || name == QLatin1String(".keep")) << text.toStdString();
        ResetCommandState();
    }
}

// A file an upload replaces keeps the mode it had, though the hidden file
// that takes its name by a rename was made with the mode a new file gets
// (umask 077 here, as vsftpd's: 0600): .htaccess stays 0644, run.cgi 0755,
// whether the listing (LIST -alL, MLSD's UNIX.mode) or MLST showed the
// mode; suid.cgi (4755) becomes 0755, since new contents never take the
// old one's setuid, and its line says so. Where the server does not take
// SITE CHMOD, or nothing shows the mode (a dot-name a plain LIST leaves
// out, no MLST), the file is still replaced and its line says the mode was
// not kept.
TEST_F(UploadSafety, AReplacedFileKeepsItsMode)
{
    const QString refused = QStringLiteral("置き換えたファイルのパーミッション(0644)を引き継げませんでした: 202");
    const QString unknown = QStringLiteral("置き換えたファイルのパーミッションが分からないため引き継いでいません");
    const QString noSetuid = QStringLiteral("置き換えたファイルの setuid は新しい内容には付けていません");
    struct Case {
        const char* Name;
        QStringList ServerArgs;
        QString ListOpt;
        bool UseMlsd;
        int Htaccess;        // its mode afterwards
        QString HtaccessSays; // on its line
        int RunCgi;
        int SuidCgi;
        QString SuidCgiSays;
    };
    const QStringList vsftpd{QStringLiteral("--vsftpd-list")};
    const QStringList modeFacts{QStringLiteral("--unix-mode-facts")};
    const Case cases[] = {
        {"LIST -alL", vsftpd, QStringLiteral("-alL"), false, 0644, {}, 0755, 0755, noSetuid},
        {"MLSD", modeFacts, {}, true, 0644, {}, 0755, 0755, noSetuid},
        {"a plain LIST, MLST tells", vsftpd + modeFacts, {}, false, 0644, {}, 0755, 0755, noSetuid},
        {"SITE CHMOD answered 202", vsftpd + QStringList{QStringLiteral("--site-202")}, QStringLiteral("-alL"), false,
         0600, refused, 0600, 0600, QStringLiteral("置き換えたファイルのパーミッション(0755)を引き継げませんでした: 202")},
        {"a plain LIST, no MLST", vsftpd + QStringList{QStringLiteral("--no-mlst")}, {}, false, 0600, unknown, 0755,
         0755, noSetuid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FtpServer server(c.ServerArgs + QStringList{QStringLiteral("--umask"), QStringLiteral("077")});
        ASSERT_GT(server.Port(), 0);
        const std::pair<const char*, mode_t> old[] = {{".htaccess", 0644}, {"run.cgi", 0755}, {"suid.cgi", 04755}};
        for (const auto& [name, mode] : old) {
            server.MakeFile(QStringLiteral("site/") + QLatin1String(name), "old");
            ASSERT_EQ(::chmod(server.Local(QStringLiteral("site/") + QLatin1String(name)).toLocal8Bit().constData(), mode), 0);
        }
        TFtpEx pane;
        server.Configure(pane);
        pane.ListOpt = c.ListOpt;
        pane.UseMLIS = c.UseMlsd;
        Answers answers;
        QTemporaryDir dir;
        for (const auto& [name, mode] : old) WriteFile(dir.path() + QStringLiteral("/site/") + QLatin1String(name), "new");
        const Outcome run = Upload(pane, {dir.path() + QStringLiteral("/site")}, {QStringLiteral("/site")},
                                   ConfrictOverwrite, mr::YesToAll);
        EXPECT_TRUE(run.Succeeded) << run.Log.toStdString();
        const auto modeOf = [&](const char* name) {
            struct stat st {};
            if (::stat(server.Local(QStringLiteral("site/") + QLatin1String(name)).toLocal8Bit().constData(), &st) != 0)
                return -1;
            return int(st.st_mode & 07777);
        };
        for (const auto& [name, mode] : old)
            EXPECT_EQ(server.Read(QStringLiteral("site/") + QLatin1String(name)), QByteArray("new")) << name;
        EXPECT_EQ(modeOf(".htaccess"), c.Htaccess) << run.Log.toStdString();
        EXPECT_EQ(modeOf("run.cgi"), c.RunCgi) << run.Log.toStdString();
        EXPECT_EQ(modeOf("suid.cgi"), c.SuidCgi) << run.Log.toStdString();
        const auto lineOf = [&](const char* name) {
            return run.Log.split(u'\n').filter(QStringLiteral("FtpUpload: ") + QLatin1String(name)).join(u'\n');
        };
        if (c.HtaccessSays.isEmpty())
            EXPECT_FALSE(lineOf(".htaccess").contains(QStringLiteral("パーミッション"))) << run.Log.toStdString();
        else
            EXPECT_TRUE(lineOf(".htaccess").contains(c.HtaccessSays)) << run.Log.toStdString();
        EXPECT_FALSE(lineOf("run.cgi").contains(QStringLiteral("setuid"))) << run.Log.toStdString();
        EXPECT_TRUE(lineOf("suid.cgi").contains(c.SuidCgiSays)) << run.Log.toStdString();
        EXPECT_EQ(NamesIn(server, QStringLiteral("site")),
                  (QStringList{QStringLiteral(".htaccess"), QStringLiteral("run.cgi"), QStringLiteral("suid.cgi")}));
    }
}

// Another client stores late.txt (mode 0640) right after the upload's
// listing showed its folder empty. Replaced under "overwrite", the file
// takes the mode MLST or STAT shows; where nothing shows it (a plain LIST,
// no MLST, STAT refused) its line says the mode was not kept: an empty
// listing is no sign of a server that keeps no modes.
TEST_F(UploadSafety, AFileStoredAfterAnEmptyListingKeepsItsModeOrSaysSo)
{
    const QString unknown = QStringLiteral("置き換えたファイルのパーミッションが分からないため引き継いでいません");
    struct Case {
        const char* Name;
        QStringList ServerArgs;
        int Mode; // late.txt's afterwards
        bool SaysUnknown;
    };
    const QStringList vsftpd{QStringLiteral("--vsftpd-list")};
    const Case cases[] = {
        {"a plain LIST, no MLST nor STAT", vsftpd + QStringList{QStringLiteral("--no-mlst"), QStringLiteral("--deny-probe"),
                                                                QStringLiteral("STAT")},
         0600, true},
        {"MLST tells", vsftpd + QStringList{QStringLiteral("--unix-mode-facts")}, 0640, false},
        {"a plain LIST, no MLST: STAT tells", vsftpd + QStringList{QStringLiteral("--no-mlst")}, 0640, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FtpServer server(c.ServerArgs + QStringList{QStringLiteral("--umask"), QStringLiteral("077"),
                                                    QStringLiteral("--write-after-list"), QStringLiteral("site/late.txt")});
        ASSERT_GT(server.Port(), 0);
        server.MakeDir(QStringLiteral("site"));
        TFtpEx pane;
        server.Configure(pane);
        pane.ListOpt.clear();
        pane.UseMLIS = false;
        Answers answers;
        QTemporaryDir dir;
        WriteFile(dir.path() + QStringLiteral("/late.txt"), "new");
        const Outcome run = Upload(pane, {dir.path() + QStringLiteral("/late.txt")}, {QStringLiteral("/site/late.txt")},
                                   ConfrictOverwrite, mr::YesToAll);
        EXPECT_TRUE(run.Succeeded) << run.Log.toStdString();
        EXPECT_EQ(server.Read(QStringLiteral("site/late.txt")), QByteArray("new")) << run.Log.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(server.Local(QStringLiteral("site/late.txt")).toLocal8Bit().constData(), &st), 0);
        EXPECT_EQ(int(st.st_mode & 07777), c.Mode) << run.Log.toStdString();
        EXPECT_EQ(run.Log.contains(unknown), c.SaysUnknown) << run.Log.toStdString();
    }
}

// A server that matches names ignoring case and answers no SIZE: its
// listing holds Case.txt, and case.txt (or CASE.TXT) is that file. Under
// "do nothing" the upload and the move within keep it.
TEST_F(UploadSafety, NameListedInAnotherCaseIsKeptOnACaseBlindServer)
{
    const QStringList caseBlind{QStringLiteral("--case-blind"), QStringLiteral("--refuse"), QStringLiteral("SIZE")};
    for (const bool upload : {true, false}) {
        SCOPED_TRACE(upload ? "upload" : "move within");
        FtpServer server(caseBlind);
        ASSERT_GT(server.Port(), 0);
        TFtpEx pane;
        server.Configure(pane);
        Answers answers;
        server.MakeFile(QStringLiteral("dst/Case.txt"), "theirs");
        CapturedLog log;
        if (upload) {
            QTemporaryDir dir;
            WriteFile(dir.path() + QStringLiteral("/case.txt"), "mine");
            CopyOptions o;
            o.ConfrictMode = ConfrictNothing;
            TFtpUpload w(&pane, {dir.path() + QStringLiteral("/case.txt")}, {QStringLiteral("/dst/case.txt")}, nullptr,
                         &o, mr::YesToAll, CurrentOperationContext());
            RunWorker(w);
        } else {
            server.MakeFile(QStringLiteral("src/CASE.TXT"), "mine");
            MoveOptions o;
            o.ConfrictMode = ConfrictNothing;
            TFtpMove w(&pane, {QStringLiteral("/src/CASE.TXT")}, {QStringLiteral("/dst/CASE.TXT")}, nullptr, &o,
                       mr::YesToAll, CurrentOperationContext());
            RunWorker(w);
            EXPECT_EQ(server.Read(QStringLiteral("src/CASE.TXT")), QByteArray("mine"));
        }
        EXPECT_EQ(server.Read(QStringLiteral("dst/Case.txt")), QByteArray("theirs")) << Joined(log).toStdString();
        EXPECT_TRUE(Joined(log).contains(QStringLiteral("中止:なにもしない"))) << Joined(log).toStdString();
    }
}

// A server that folds names besides case (trailing blanks and dots,
// Unicode composition) and answers no SIZE: the name uploaded or moved in
// is the listed one to it. Under "do nothing" the server's file is kept,
// whether MDTM finds the name or nothing tells of it.
TEST_F(UploadSafety, NameAServerFoldsToAListedOneIsKept)
{
    const QString composed = QString::fromUtf8("\u304C.txt"); // が as one character
    const QString decomposed = composed.normalized(QString::NormalizationForm_D);
    struct Case {
        const char* what;
        QString listed;
        QString given;
        bool mdtm;
    };
    const Case cases[] = {
        {"trailing dot", QStringLiteral("a"), QStringLiteral("a."), true},
        {"trailing blank", QStringLiteral("a"), QStringLiteral("a "), true},
        {"listed decomposed", decomposed, composed, true},
        {"trailing dot, no MDTM", QStringLiteral("a"), QStringLiteral("a."), false},
        {"listed decomposed, no MDTM", decomposed, composed, false},
    };
    for (const Case& c : cases) {
        for (const bool upload : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (upload ? ", upload" : ", move within"));
            QStringList options{QStringLiteral("--fold-names"), QStringLiteral("--refuse"), QStringLiteral("SIZE")};
            if (!c.mdtm) options << QStringLiteral("--refuse") << QStringLiteral("MDTM");
            FtpServer server(options);
            ASSERT_GT(server.Port(), 0);
            TFtpEx pane;
            server.Configure(pane);
            Answers answers;
            server.MakeFile(QStringLiteral("dst/") + c.listed, "theirs");
            QString text;
            if (upload) {
                QTemporaryDir dir;
                WriteFile(dir.path() + u'/' + c.given, "mine");
                text = Upload(pane, {dir.path() + u'/' + c.given}, {QStringLiteral("/dst/") + c.given}, ConfrictNothing,
                              mr::YesToAll)
                           .Log;
            } else {
                CapturedLog log;
                server.MakeFile(QStringLiteral("src/") + c.given, "mine");
                MoveOptions o;
                o.ConfrictMode = ConfrictNothing;
                TFtpMove w(&pane, {QStringLiteral("/src/") + c.given}, {QStringLiteral("/dst/") + c.given}, nullptr,
                           &o, mr::YesToAll, CurrentOperationContext());
                RunWorker(w);
                text = Joined(log);
                EXPECT_EQ(server.Read(QStringLiteral("src/") + c.given), QByteArray("mine"));
            }
            EXPECT_EQ(server.Read(QStringLiteral("dst/") + c.listed), QByteArray("theirs")) << text.toStdString();
            EXPECT_EQ(NamesIn(server, QStringLiteral("dst")), QStringList{c.listed}) << text.toStdString();
        }
    }
}

// There the question names the server's file that the store would
// replace (Case.txt), not the local name, whether SIZE or only MDTM finds it.
TEST_F(UploadSafety, QuestionNamesTheServersFileOnACaseBlindServer)
{
    for (const bool size : {true, false}) {
        SCOPED_TRACE(size ? "SIZE" : "no SIZE");
        QStringList options{QStringLiteral("--case-blind")};
        if (!size) options << QStringLiteral("--refuse") << QStringLiteral("SIZE");
        FtpServer server(options);
        ASSERT_GT(server.Port(), 0);
        TFtpEx pane;
        server.Configure(pane);
        Answers answers;
        answers.Conflicts = {{mr::Yes, ConfrictNothing}};
        server.MakeFile(QStringLiteral("dst/Case.txt"), "theirs");
        QTemporaryDir dir;
        WriteFile(dir.path() + QStringLiteral("/case.txt"), "mine");
        const Outcome run = Upload(pane, {dir.path() + QStringLiteral("/case.txt")}, {QStringLiteral("/dst/case.txt")},
                                   ConfrictNothing, mr::Yes);
        ASSERT_EQ(answers.Info.size(), 4) << run.Log.toStdString();
        EXPECT_EQ(answers.Info[0], QStringLiteral("コピー元:\tcase.txt"));
        EXPECT_EQ(answers.Info[1], QStringLiteral("コピー先:\tCase.txt"));
        EXPECT_EQ(server.Read(QStringLiteral("dst/Case.txt")), QByteArray("theirs"));
    }
}

// A server without SIZE whose folder holds "lead" and " lead": the
// listing is all that tells the upload of " lead" that the name is there,
// in each listing style. Under "do nothing" the server's " lead" is kept.
TEST_F(UploadSafety, NameWithALeadingBlankIsKeptUnderDoNothing)
{
    struct Case {
        const char* Style;
        QStringList ServerOptions;
        bool UseMlsd;
    };
    const Case cases[] = {
        {"list", {}, false},
        {"dos", {QStringLiteral("--dos-list")}, false},
        {"mlsd", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Style);
        FtpServer server(c.ServerOptions + QStringList{QStringLiteral("--refuse"), QStringLiteral("SIZE")});
        ASSERT_GT(server.Port(), 0);
        TFtpEx pane;
        server.Configure(pane);
        pane.UseMLIS = c.UseMlsd;
        Answers answers;
        server.MakeFile(QStringLiteral("dst/lead"), "plain");
        server.MakeFile(QStringLiteral("dst/ lead"), "theirs");
        QTemporaryDir dir;
        WriteFile(dir.path() + QStringLiteral("/ lead"), "mine");
        const Outcome run = Upload(pane, {dir.path() + QStringLiteral("/ lead")}, {QStringLiteral("/dst/ lead")},
                                   ConfrictNothing, mr::YesToAll);
        EXPECT_EQ(server.Read(QStringLiteral("dst/ lead")), QByteArray("theirs")) << run.Log.toStdString();
        EXPECT_EQ(server.Read(QStringLiteral("dst/lead")), QByteArray("plain")) << run.Log.toStdString();
        EXPECT_TRUE(run.Log.contains(QStringLiteral("中止:なにもしない"))) << run.Log.toStdString();
    }
}

// A listing entry without a size (MLSD without the size fact, no SIZE):
// the question says the size is unknown, not that the upload is larger.
TEST_F(UploadSafety, ListedFileWithoutASizeHasAnUnknownSize)
{
    FtpServer server({QStringLiteral("--mlsd-without-size"), QStringLiteral("--refuse"), QStringLiteral("SIZE")});
    ASSERT_GT(server.Port(), 0);
    TFtpEx pane;
    server.Configure(pane);
    pane.UseMLIS = true;
    Answers answers;
    answers.Conflicts.push_back({mr::Yes, ConfrictNothing});
    server.MakeFile(QStringLiteral("f.txt"), "theirs");
    QTemporaryDir dir;
    WriteFile(dir.path() + QStringLiteral("/f.txt"), "mine, and longer");
    const Outcome run = Upload(pane, {dir.path() + QStringLiteral("/f.txt")}, {QStringLiteral("/f.txt")},
                               ConfrictNothing, mr::Cancel);
    ASSERT_EQ(answers.Info.size(), 4) << run.Log.toStdString();
    EXPECT_EQ(answers.Info[2], QStringLiteral("サイズ:\tコピー先が不明"));
    EXPECT_EQ(server.Read(QStringLiteral("f.txt")), QByteArray("theirs"));
}

// Another client stores the same name while an upload is under way: the
// rename's look just before finds it and keeps it under "do nothing", and
// the hidden file goes.
TEST_F(UploadSafety, FileStoredMeanwhileIsNotReplacedByTheRename)
{
    FtpServer server;
    ASSERT_GT(server.Port(), 0);
    server.MakeDir(QStringLiteral("up"));
    QTemporaryDir dir;
    const QByteArray theirs = "the other client's";
    WriteFile(dir.path() + QStringLiteral("/theirs.bin"), theirs);
    WriteFile(dir.path() + QStringLiteral("/big.bin"), QByteArray(96 * 1024, 'b'));
    TFtpEx pane, other;
    server.Configure(pane);
    server.Configure(other);
    Answers answers;
    CapturedLog log;
    CopyOptions o;
    o.ConfrictMode = ConfrictNothing;
    MeanwhileInTransfer<TFtpUpload> w(&pane, {dir.path() + QStringLiteral("/big.bin")},
                                      {QStringLiteral("/up/big.bin")}, nullptr, &o, mr::YesToAll,
                                      CurrentOperationContext());
    w.Meanwhile = [&] {
        other.Connect();
        other.PutEx(dir.path() + QStringLiteral("/theirs.bin"), QStringLiteral("/up/big.bin"), false);
        other.Disconnect();
    };
    RunWorker(w);
    const QString text = Joined(log);
    EXPECT_FALSE(text.contains(QStringLiteral("成功"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("中止:なにもしない"))) << text.toStdString();
    EXPECT_EQ(server.Read(QStringLiteral("up/big.bin")), theirs) << text.toStdString();
    EXPECT_EQ(NamesIn(server, QStringLiteral("up")), QStringList{QStringLiteral("big.bin")});
}

// Two jobs of this program store one set of names into one folder at once,
// under "do nothing", on a server that takes its time over every rename
// (the jobs meet between the look and the rename), one that renames onto
// an existing file and one that refuses to (the aside route). No name is
// 成功 twice, the server holds the bytes of the job that says so, and a move
// never loses a file: each one is still here or its bytes are on the server.
TEST_F(UploadSafety, TwoJobsStoringOneSetOfNamesNeverBothSucceed)
{
    constexpr int kNames = 24;
    struct Case {
        const char* Name;
        bool Move;
        QStringList ServerOptions;
        // What the second job adds to each name: one name to a server that
        // folds names.
        const char* SecondSuffix = "";
    };
    const QStringList slow{QStringLiteral("--rename-delay"), QStringLiteral("0.05")};
    const Case cases[] = {
        {"upload", false, slow},
        {"upload-move", true, slow},
        {"upload, no rename onto a file", false, slow + QStringList{QStringLiteral("--no-replace-rename")}},
        {"upload-move, no rename onto a file", true, slow + QStringList{QStringLiteral("--no-replace-rename")}},
        {"upload-move, a trailing dot the server folds away", true, slow + QStringList{QStringLiteral("--fold-names")},
         "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FtpServer server(c.ServerOptions);
        ASSERT_GT(server.Port(), 0);
        server.MakeDir(QStringLiteral("up"));
        QTemporaryDir dir;
        const QString jobs[] = {QStringLiteral("a"), QStringLiteral("b")};
        // Equal sizes: a size check cannot tell one job's file from the other's.
        const auto bytesOf = [](const QString& job, int i) {
            return QStringLiteral("%1 %2 of this job").arg(job).arg(i, 2, 10, QLatin1Char('0')).toUtf8();
        };
        const auto nameOf = [](int i) { return QStringLiteral("n%1.txt").arg(i, 2, 10, QLatin1Char('0')); };
        QStringList sources[2], dests[2];
        for (int i = 0; i < kNames; ++i) {
            dests[0] << QStringLiteral("/up/") + nameOf(i);
            dests[1] << dests[0].last() + QLatin1String(c.SecondSuffix);
        }
        for (int j = 0; j < 2; ++j) {
            for (int i = 0; i < kNames; ++i) {
                const QString path = dir.path() + u'/' + jobs[j] + u'/' + nameOf(i);
                WriteFile(path, bytesOf(jobs[j], i));
                sources[j] << path;
            }
        }
        TFtpEx panes[2];
        server.Configure(panes[0]);
        server.Configure(panes[1]);
        Answers answers;
        CapturedLog log;
        std::vector<std::unique_ptr<TFtpThread>> workers;
        for (int j = 0; j < 2; ++j) {
            if (c.Move) {
                MoveOptions o;
                o.ConfrictMode = ConfrictNothing;
                workers.push_back(std::make_unique<TFtpUploadMove>(&panes[j], sources[j], dests[j], nullptr, &o,
                                                                   mr::YesToAll, CurrentOperationContext()));
            } else {
                CopyOptions o;
                o.ConfrictMode = ConfrictNothing;
                workers.push_back(std::make_unique<TFtpUpload>(&panes[j], sources[j], dests[j], nullptr, &o,
                                                               mr::YesToAll, CurrentOperationContext()));
            }
        }
        RunWorkersTogether({workers[0].get(), workers[1].get()});
        const QString text = Joined(log);
        for (int i = 0; i < kNames; ++i) {
            SCOPED_TRACE(nameOf(i).toStdString());
            // Under the name of the job that stored first.
            QByteArray there = server.Read(QStringLiteral("up/") + nameOf(i));
            if (there.isNull()) there = server.Read(QStringLiteral("up/") + nameOf(i) + QLatin1String(c.SecondSuffix));
            int succeeded = 0;
            for (const QString& line : text.split(u'\n')) {
                if (line.contains(QStringLiteral("FtpUpload: ") + nameOf(i) + u' ') && line.contains(QStringLiteral("成功")))
                    ++succeeded;
            }
            EXPECT_EQ(succeeded, 1) << text.toStdString();
            EXPECT_TRUE(there == bytesOf(jobs[0], i) || there == bytesOf(jobs[1], i)) << there.toStdString();
            for (int j = 0; j < 2; ++j) {
                const bool here = QFileInfo::exists(sources[j][i]);
                EXPECT_TRUE(!c.Move || here || there == bytesOf(jobs[j], i)) << jobs[j].toStdString();
            }
        }
        EXPECT_EQ(NamesIn(server, QStringLiteral("up")).size(), kNames) << "no hidden file stays";
    }
}

// Entries an upload cannot send fail alone, at once, and the file after
// them arrives: names the site's encoding (Shift_JIS) cannot carry or that
// hold a line break, a FIFO, a link to a device, a dangling link (no
// temporary file is claimed for what never went out).
TEST_F(UploadSafety, EntryThatCannotBeSentFailsAloneAndTheRestArrives)
{
    struct Case {
        const char* Name;
        QString File;
        std::function<void(const QString& path)> Make;
        QString Says;
    };
    const auto plain = [](const QString& path) { WriteFile(path, "bad"); };
    const Case cases[] = {
        {"line break in the name", QStringLiteral("a\nb.txt"), plain, QStringLiteral("改行")},
        {"outside Shift_JIS", QStringLiteral("café.txt"), plain, QStringLiteral("サーバーへ送れない文字を含む名前です")},
        {"FIFO", QStringLiteral("pipe"),
         [](const QString& path) { ASSERT_EQ(::mkfifo(path.toLocal8Bit().constData(), 0600), 0); },
         QStringLiteral("特殊ファイル(FIFO・ソケット・デバイス)はコピーしません")},
        {"link to /dev/zero", QStringLiteral("zero"),
         [](const QString& path) { ASSERT_EQ(::symlink("/dev/zero", path.toLocal8Bit().constData()), 0); },
         QStringLiteral("特殊ファイル(FIFO・ソケット・デバイス)はコピーしません")},
        {"dangling link", QStringLiteral("gone"),
         [](const QString& path) { ASSERT_EQ(::symlink("/nonexistent/file", path.toLocal8Bit().constData()), 0); },
         QString()},
        // Said in the program's words, not the system's "Is a directory".
        {"link to a folder", QStringLiteral("folder"),
         [](const QString& path) { ASSERT_EQ(::symlink("/tmp", path.toLocal8Bit().constData()), 0); },
         QStringLiteral("フォルダへのリンクです")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FtpServer server;
        ASSERT_GT(server.Port(), 0);
        TFtpEx pane;
        server.Configure(pane);
        pane.SetServerEncoding(QStringLiteral("SJIS"));
        Answers answers;
        QTemporaryDir dir;
        const QString bad = dir.path() + u'/' + c.File;
        c.Make(bad);
        WriteFile(dir.path() + QStringLiteral("/z.txt"), "arrives");
        QElapsedTimer t;
        t.start();
        const Outcome run = Upload(pane, {bad, dir.path() + QStringLiteral("/z.txt")},
                               {u'/' + c.File, QStringLiteral("/z.txt")}, ConfrictNothing, mr::YesToAll);
        EXPECT_LT(t.elapsed(), 20000);
        EXPECT_FALSE(run.Succeeded) << run.Log.toStdString();
        EXPECT_TRUE(run.Log.contains(QStringLiteral(" 失敗: "))) << run.Log.toStdString();
        EXPECT_TRUE(run.Log.contains(c.Says)) << run.Log.toStdString();
        EXPECT_FALSE(run.Log.contains(QStringLiteral("一時ファイルが残っています"))) << run.Log.toStdString();
        EXPECT_FALSE(run.Log.contains(QStringLiteral("中止"))) << run.Log.toStdString();
        EXPECT_EQ(NamesIn(server, QString()), QStringList{QStringLiteral("z.txt")}) << run.Log.toStdString();
        EXPECT_EQ(server.Read(QStringLiteral("z.txt")), QByteArray("arrives"));
    }
}

// A file another program makes longer once its upload has begun fails,
// named; the server keeps nothing of it.
class GrowsOnceBegun : public TFtpUpload {
public:
    using TFtpUpload::TFtpUpload;

protected:
    void FtpWorkBegin(TWorkMode mode, std::int64_t max) override
    {
        QFile f(Sources.first());
        if (f.open(QIODevice::Append)) f.write(QByteArray(4096, 'h'));
        TFtpUpload::FtpWorkBegin(mode, max);
    }
};

TEST_F(UploadSafety, FileThatGrowsDuringTheUploadFails)
{
    FtpServer server;
    ASSERT_GT(server.Port(), 0);
    TFtpEx pane;
    server.Configure(pane);
    Answers answers;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/grows.bin");
    WriteFile(path, QByteArray(8192, 'g'));
    CapturedLog log;
    GrowsOnceBegun w(&pane, {path}, {QStringLiteral("/grows.bin")}, nullptr, nullptr, mr::YesToAll,
                     CurrentOperationContext());
    RunWorker(w);
    const QString text = Joined(log);
    EXPECT_FALSE(w.Succeeded);
    EXPECT_TRUE(text.contains(QStringLiteral("転送中にサイズが変わりました: ") + path)) << text.toStdString();
    // Nothing under the name; a temporary file the server still held is named.
    for (const QString& name : NamesIn(server, QString()))
        EXPECT_TRUE(name.startsWith(QStringLiteral(".vesk2-up-")) && text.contains(name)) << text.toStdString();
}

// A download whose listing holds a name that cannot go back to the server
// (a carriage return in it): that item fails, the file after it arrives.
TEST_F(UploadSafety, DownloadOfANameThatCannotBeSentFailsAlone)
{
    FtpServer server;
    ASSERT_GT(server.Port(), 0);
    TFtpEx pane;
    server.Configure(pane);
    Answers answers;
    server.MakeFile(QStringLiteral("a\rb.txt"), "bad");
    server.MakeFile(QStringLiteral("z.txt"), "arrives");
    QTemporaryDir dir;
    CapturedLog log;
    TFtpDownload w(&pane, {QStringLiteral("/a\rb.txt"), QStringLiteral("/z.txt")},
                   {dir.path() + QStringLiteral("/ab.txt"), dir.path() + QStringLiteral("/z.txt")}, nullptr, nullptr,
                   mr::YesToAll, CurrentOperationContext());
    RunWorker(w);
    EXPECT_FALSE(w.Succeeded);
    EXPECT_TRUE(Joined(log).contains(QStringLiteral("失敗: FTPコマンドに改行またはNUL文字は使えません")))
        << Joined(log).toStdString();
    QFile z(dir.path() + QStringLiteral("/z.txt"));
    ASSERT_TRUE(z.open(QIODevice::ReadOnly)) << Joined(log).toStdString();
    EXPECT_EQ(z.readAll(), QByteArray("arrives"));
}

// On a server that keeps letter case apart, another job of this program
// moving /dst/PKG away while an upload stores into /dst/pkg leaves that
// upload alone: every file arrives.
TEST_F(UploadSafety, AFolderOfAnotherCaseMovedAwayLeavesTheUploadAlone)
{
    FtpServer server;
    ASSERT_GT(server.Port(), 0);
    server.MakeFile(QStringLiteral("dst/PKG/keep.txt"), "theirs");
    server.MakeDir(QStringLiteral("dst/pkg"));
    QTemporaryDir dir;
    const QByteArray data(300000, 'x');
    for (const char* name : {"a.bin", "b.bin"}) WriteFile(dir.path() + QStringLiteral("/pkg/") + QLatin1String(name), data);
    TFtpEx pane, other;
    server.Configure(pane);
    server.Configure(other);
    ProgressAnswers answers;
    CapturedLog log;
    MeanwhileInTransfer<TFtpUpload> w(&pane, {dir.path() + QStringLiteral("/pkg")}, {QStringLiteral("/dst/pkg")},
                                      nullptr, nullptr, mr::YesToAll, CurrentOperationContext());
    w.Meanwhile = [&] {
        other.Connect();
        FtpRemoteLookup lookup(&other);
        ftpmodify::RenameNoReplace(other, lookup, QStringLiteral("/dst/PKG"), QStringLiteral("/dst/moved"), {});
        other.Disconnect();
    };
    RunWorker(w);
    const QString text = Joined(log);
    EXPECT_TRUE(w.Succeeded) << text.toStdString();
    EXPECT_EQ(NamesIn(server, QStringLiteral("dst")), (QStringList{QStringLiteral("moved"), QStringLiteral("pkg")}));
    EXPECT_EQ(NamesIn(server, QStringLiteral("dst/pkg")), (QStringList{QStringLiteral("a.bin"), QStringLiteral("b.bin")}))
        << text.toStdString();
    EXPECT_EQ(server.Read(QStringLiteral("dst/moved/keep.txt")), QByteArray("theirs"));
}

// Another job of this program (a rename in the pane) or another program
// moves the folder an upload is storing into, while a file of it is on its
// way: the hidden file goes with the folder and the file's line names it;
// the folder's other files fail saying why, nothing of the folder is stored
// at its old place or straight under a name, and the upload's next folder
// still takes its file under a hidden name first.
TEST_F(UploadSafety, AFolderMovedAwayWhileStoredIntoNamesTheHiddenFile)
{
    struct Row {
        const char* What;
        bool ByThisProgram;
        const char* NamedIn; // where the line names the hidden file
        const char* Says;
    };
    const Row rows[] = {
        {"another job", true, "/dst/moved/", "失敗: 保存先をほかの処理が移動したため保存しません(/dst/sub → /dst/moved)"},
        {"another program", false, "/dst/sub/", "失敗: 保存先のフォルダがなくなったため保存しません(/dst/sub)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        QTemporaryDir dir;
        const QString commandLog = dir.path() + QStringLiteral("/commands.log");
        FtpServer server({QStringLiteral("--command-log"), commandLog});
        ASSERT_GT(server.Port(), 0);
        server.MakeDir(QStringLiteral("dst"));
        const QByteArray data(300000, 'x');
        for (const char* name : {"a.bin", "b.bin", "c.bin"})
            WriteFile(dir.path() + QStringLiteral("/src/sub/") + QLatin1String(name), data);
        WriteFile(dir.path() + QStringLiteral("/src/other/d.bin"), data);
        TFtpEx pane, other;
        server.Configure(pane);
        server.Configure(other);
        ProgressAnswers answers;
        CapturedLog log;
        MeanwhileInTransfer<TFtpUpload> w(
            &pane, {dir.path() + QStringLiteral("/src/sub"), dir.path() + QStringLiteral("/src/other")},
            {QStringLiteral("/dst/sub"), QStringLiteral("/dst/other")}, nullptr, nullptr, mr::YesToAll,
            CurrentOperationContext());
        w.Meanwhile = [&] {
            if (!row.ByThisProgram) {
                ASSERT_TRUE(QDir().rename(server.Local(QStringLiteral("dst/sub")), server.Local(QStringLiteral("dst/moved"))));
                return;
            }
            other.Connect();
            FtpRemoteLookup lookup(&other);
            ftpmodify::RenameNoReplace(other, lookup, QStringLiteral("/dst/sub"), QStringLiteral("/dst/moved"), {});
            other.Disconnect();
        };
        RunWorker(w);
        const QString text = Joined(log);
        EXPECT_FALSE(w.Succeeded);
        EXPECT_EQ(NamesIn(server, QStringLiteral("dst")), (QStringList{QStringLiteral("moved"), QStringLiteral("other")}))
            << text.toStdString();
        const QStringList left = NamesIn(server, QStringLiteral("dst/moved"));
        ASSERT_EQ(left.size(), 1) << text.toStdString();
        EXPECT_TRUE(left.first().startsWith(QStringLiteral(".vesk2-up-")));
        if (row.ByThisProgram) {
            EXPECT_EQ(server.Read(QStringLiteral("dst/moved/") + left.first()), data);
        }
        EXPECT_TRUE(text.contains(QLatin1String(row.NamedIn) + left.first())) << text.toStdString();
        EXPECT_EQ(text.count(QString::fromUtf8(row.Says)), 3) << text.toStdString();
        EXPECT_EQ(server.Read(QStringLiteral("dst/other/d.bin")), data) << text.toStdString();
        const QStringList taken = CommandsTaken(commandLog);
        EXPECT_EQ(taken.filter(QRegularExpression(QStringLiteral("^STOR /dst/other/\\.vesk2-up-"))).size(), 1)
            << taken.join(u'\n').toStdString();
        EXPECT_TRUE(taken.filter(QRegularExpression(QStringLiteral("^STOR /dst/[a-z]+/[a-d]\\.bin"))).isEmpty())
            << taken.join(u'\n').toStdString();
    }
}

