// Sessions the server ended while they sat idle, and the short session an
// upload opens to clean up after a stop, against pyftpdlib.
#include "FtpWorkerFixture.h"

#include "foundation/ExceptionText.h"
#include "foundation/Messages.h"
#include "foundation/OperationOptions.h"
#include "ftp/FtpDelete.h"
#include "ftp/FtpDownload.h"
#include "ftp/FtpDownloadMove.h"
#include "ftp/FtpModifyAll.h"
#include "ftp/FtpMove.h"
#include "ftp/FtpPaneListing.h"
#include "ftp/FtpRemoteLookup.h"
#include "ftp/FtpUpload.h"
#include "ftp/FtpUploadMove.h"

#include <QRegularExpression>
#include <QThread>
#include <memory>
#include <sys/stat.h>

namespace {

const QString kReopened = QStringLiteral("Remote(FTP): サーバーが接続を閉じたため接続し直します");
const QString kIdle421 = QStringLiteral("Remote(FTP): 421 Control connection timed out.");

// Runs the worker, giving it limitMs; one still running then is stopped
// (and waited for) so that a failing run ends soon. The time it took.
qint64 RunWithin(TFileOperationThread& worker, qint64 limitMs)
{
    worker.StartNow();
    QElapsedTimer t;
    t.start();
    while (!worker.IsFinished() && t.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 took = t.elapsed();
    if (!worker.IsFinished()) worker.Stop();
    while (!worker.IsFinished() && t.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.WaitIfStarted();
    QCoreApplication::sendPostedEvents();
    return took;
}

// Waits (10 s at most) until the server has ended the pane's session.
bool AwaitEnd(const TFtpEx& session)
{
    QElapsedTimer t;
    t.start();
    while (session.Connected() && t.elapsed() < 10000) QThread::msleep(20);
    return !session.Connected();
}

enum class Job { Upload, Download, MoveWithin, UploadMove };

struct Row {
    const char* What;
    Job Kind;
    bool Passive;
    bool Shared;
};

// The server's kind: one loop for every session, or a thread for each;
// either waits, after an idle session's 421, until the client closes it.
class DroppedSession : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        EnsureTestApp();
        ResetCommandState();
        QStringList args{QStringLiteral("--idle-421"), QStringLiteral("1")};
        if (QByteArray(GetParam()) == "threaded") args << QStringLiteral("--threaded");
        server = std::make_unique<FtpServer>(args);
        ASSERT_GT(server->Port(), 0);
    }
    void TearDown() override
    {
        server.reset();
        ResetCommandState();
    }

    std::unique_ptr<FtpServer> server;
    ProgressAnswers answers;
};

} // namespace

// The server ends the pane's idle session with 421 and waits for the
// client to close it (the single loop serves nobody else meanwhile). The
// next job, in either data mode, on the pane's session or one of its own,
// works at once: the pane's session is closed on our side, and where the
// job uses it, logged in again, once, the log saying so. The pane's next
// listing logs in again without asking. The server's disk is the verdict.
TEST_P(DroppedSession, TheNextJobAndThePanesNextListingLogInAgain)
{
    const Row rows[] = {
        {"upload, active", Job::Upload, false, false},
        {"upload, passive", Job::Upload, true, false},
        {"upload, active, shared session", Job::Upload, false, true},
        {"upload, passive, shared session", Job::Upload, true, true},
        {"download, active", Job::Download, false, false},
        {"download, passive", Job::Download, true, false},
        {"download, active, shared session", Job::Download, false, true},
        {"download, passive, shared session", Job::Download, true, true},
        {"move within, active", Job::MoveWithin, false, false},
        {"move within, passive", Job::MoveWithin, true, false},
        {"move within, active, shared session", Job::MoveWithin, false, true},
        {"move within, passive, shared session", Job::MoveWithin, true, true},
        {"upload-move, active", Job::UploadMove, false, false},
        {"upload-move, passive", Job::UploadMove, true, false},
        {"upload-move, active, shared session", Job::UploadMove, false, true},
        {"upload-move, passive, shared session", Job::UploadMove, true, true},
    };
    QTemporaryDir local;
    server->MakeDir(QStringLiteral("dst"));
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.What);
        const QString name = QStringLiteral("f%1.txt").arg(++n);
        const QByteArray data = QByteArray("bytes of ") + name.toLatin1();
        server->MakeFile(QStringLiteral("pub/") + name, data);
        WriteFile(local.path() + u'/' + name, data);
        CapturedLog log;
        int asked = 0;
        TFtpPaneListing pane(AnswerConnect([&](FtpConnectSettings& s) {
            ++asked;
            s.Passive = r.Passive;
            s.ShareSession = r.Shared;
            s.ReadTimeoutSeconds = 10;
        }));
        const QString address = QStringLiteral("ftp://user@127.0.0.1:%1/pub").arg(server->Port());
        kelnor::ListingPlace place;
        pane.Open(address, place);
        pane.Close();
        ASSERT_TRUE(pane.FtpConnection);
        ASSERT_TRUE(AwaitEnd(*pane.FtpConnection));

        TFtpEx* session = pane.FtpConnection.get();
        const OperationContext context = CurrentOperationContext();
        const QString remote = QStringLiteral("/pub/") + name;
        std::unique_ptr<TFtpThread> job;
        switch (r.Kind) {
        case Job::Upload:
            QFile::remove(server->Local(QStringLiteral("pub/") + name));
            job = std::make_unique<TFtpUpload>(session, QStringList{local.path() + u'/' + name},
                                               QStringList{remote}, nullptr, nullptr, mr::YesToAll, context);
            break;
        case Job::Download:
            job = std::make_unique<TFtpDownload>(session, QStringList{remote},
                                                 QStringList{local.path() + QStringLiteral("/got-") + name}, nullptr,
                                                 nullptr, mr::YesToAll, context);
            break;
        case Job::MoveWithin:
            job = std::make_unique<TFtpMove>(session, QStringList{remote}, QStringList{QStringLiteral("/dst/") + name},
                                             nullptr, nullptr, mr::YesToAll, context);
            break;
        case Job::UploadMove:
            QFile::remove(server->Local(QStringLiteral("pub/") + name));
            job = std::make_unique<TFtpUploadMove>(session, QStringList{local.path() + u'/' + name},
                                                   QStringList{remote}, nullptr, nullptr, mr::YesToAll, context);
            break;
        }
        const qint64 took = RunWithin(*job, 5000);
        const QString text = log.Lines().join(u'\n');
        EXPECT_LT(took, 5000) << text.toStdString();
        EXPECT_TRUE(job->Succeeded) << text.toStdString();
        job.reset();
        switch (r.Kind) {
        case Job::Upload:
            EXPECT_EQ(server->Read(QStringLiteral("pub/") + name), data);
            break;
        case Job::Download:
            EXPECT_EQ(TreeOf(local.path()).at(QStringLiteral("got-") + name), data);
            break;
        case Job::MoveWithin:
            EXPECT_EQ(server->Read(QStringLiteral("dst/") + name), data);
            EXPECT_FALSE(QFileInfo::exists(server->Local(QStringLiteral("pub/") + name)));
            break;
        case Job::UploadMove:
            EXPECT_EQ(server->Read(QStringLiteral("pub/") + name), data);
            EXPECT_FALSE(QFileInfo::exists(local.path() + u'/' + name));
            break;
        }
        // What the server said as it went is in the log, before the log-in
        // again of a job on the pane's session. (A machine slow enough to
        // leave a job idle for the server's second may log in again once
        // more: each time is logged.)
        EXPECT_TRUE(log.Lines().contains(kIdle421)) << text.toStdString();
        if (r.Shared) {
            EXPECT_GE(log.Lines().count(kReopened), 1) << text.toStdString();
            EXPECT_LT(log.Lines().indexOf(kIdle421), log.Lines().indexOf(kReopened));
        }

        // The pane's next listing (the refresh after the job) needs no dialog.
        QElapsedTimer t;
        t.start();
        pane.Open(address, place);
        EXPECT_LT(t.elapsed(), 5000);
        QStringList names;
        for (kelnor::FileData e; names.size() < 100 && pane.Next(e);) names << e.GetName();
        pane.Close();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(names.contains(name), r.Kind != Job::MoveWithin) << names.join(u' ').toStdString();
        EXPECT_GE(log.Lines().count(kReopened), 1) << log.Lines().join(u'\n').toStdString();
        EXPECT_TRUE(pane.FtpConnection->Connected());
    }
}

INSTANTIATE_TEST_SUITE_P(ServerKinds, DroppedSession, ::testing::Values("one loop", "threaded"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return QByteArray(info.param) == "threaded" ? std::string("threaded")
                                                                         : std::string("one_loop");
                         });

// One name in two folders, /x.txt and /sub/deeper/x.txt; the session stands
// in /sub/deeper, reached as each row says, when the server ends it idle
// (421). The next step that names x.txt relatively logs in again and acts
// in /sub/deeper, or, where the session cannot know that folder (PWD
// refused or naming no absolute path) or the server refuses the way back,
// is refused with the reason: never run in the folder the new session
// logged in to. A step that names an absolute path runs all the same. The
// server's disk is the verdict: which file it lost.
TEST(FtpSessionFolder, AStepAfterALogInAgainActsInTheFolderTheSessionStoodInOrNowhere)
{
    EnsureTestApp();
    const QStringList refusePwd{QStringLiteral("--refuse"), QStringLiteral("PWD")};
    const QStringList oddPwd{QStringLiteral("--pwd-names-last-part")};
    const auto raw = [](TFtpEx& c, const char* line) { c.QuoteEx(QString::fromLatin1(line)); };
    const auto tester = [&](TFtpEx& c) {
        raw(c, "CWD /sub");
        raw(c, "CWD deeper");
    };
    struct Row {
        const char* What;
        QStringList Options;
        std::function<void(TFtpEx&)> Reach;
        std::function<void(TFtpEx&)> Step;
        bool FolderGoes; // the folder is renamed away while the session is ended
        bool DeeperLost;  // else nothing is lost
        const char* Says; // in the step's error; "" for none
    };
    const Row rows[] = {
        {"raw CWD /sub, CWD deeper; raw DELE", {}, tester, [&](TFtpEx& c) { raw(c, "DELE x.txt"); }, false, true, ""},
        {"CWD /sub, CWD deeper; DELE", {},
         [](TFtpEx& c) {
             c.ChangeDirEx(QStringLiteral("/sub"));
             c.ChangeDirEx(QStringLiteral("deeper"));
         },
         [](TFtpEx& c) { c.DeleteEx(QStringLiteral("x.txt")); }, false, true, ""},
        {"raw CWD /sub/deeper/more, CDUP; raw DELE", {},
         [&](TFtpEx& c) {
             raw(c, "CWD /sub/deeper/more");
             raw(c, "CDUP");
         },
         [&](TFtpEx& c) { raw(c, "DELE x.txt"); }, false, true, ""},
        {"PWD refused; raw DELE", refusePwd, tester, [&](TFtpEx& c) { raw(c, "DELE x.txt"); }, false, false,
         "それまでのフォルダが分からないため実行しません"},
        {"PWD names no absolute path; DELE", oddPwd, tester, [](TFtpEx& c) { c.DeleteEx(QStringLiteral("x.txt")); },
         false, false, "それまでのフォルダが分からないため実行しません"},
        {"PWD refused; raw DELE of the absolute path", refusePwd, tester,
         [&](TFtpEx& c) { raw(c, "DELE /sub/deeper/x.txt"); }, false, true, ""},
        {"PWD refused; raw CWD back by the absolute path, then DELE", refusePwd, tester,
         [&](TFtpEx& c) {
             raw(c, "CWD /sub/deeper");
             raw(c, "DELE x.txt");
         },
         false, true, ""},
        {"the folder gone meanwhile; raw DELE", {}, tester, [&](TFtpEx& c) { raw(c, "DELE x.txt"); }, true, false,
         "元のフォルダに戻れないため実行しません: /sub/deeper"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.What);
        FtpServer server(QStringList{QStringLiteral("--idle-421"), QStringLiteral("1")} + r.Options);
        ASSERT_GT(server.Port(), 0);
        server.MakeFile(QStringLiteral("x.txt"), "root");
        server.MakeFile(QStringLiteral("sub/deeper/x.txt"), "deeper");
        server.MakeDir(QStringLiteral("sub/deeper/more"));
        CapturedLog log;
        TFtpEx c;
        server.Configure(c);
        c.Connect();
        r.Reach(c);
        ASSERT_TRUE(AwaitEnd(c));
        if (r.FolderGoes) {
            ASSERT_TRUE(QDir().rename(server.Local(QStringLiteral("sub/deeper")), server.Local(QStringLiteral("sub/moved"))));
        }
        QString error;
        try {
            r.Step(c);
        } catch (const std::exception& e) {
            error = ExceptionText(e);
        }
        const QString says = QString::fromUtf8(r.Says);
        if (says.isEmpty()) {
            EXPECT_EQ(error, QString());
        } else {
            EXPECT_TRUE(error.contains(says)) << error.toStdString();
        }
        EXPECT_TRUE(log.Lines().contains(kReopened)) << log.Lines().join(u'\n').toStdString();
        const QString deeper = r.FolderGoes ? QStringLiteral("sub/moved/x.txt") : QStringLiteral("sub/deeper/x.txt");
        // The login folder's file is never the one lost.
        EXPECT_TRUE(QFileInfo::exists(server.Local(QStringLiteral("x.txt"))));
        EXPECT_EQ(QFileInfo::exists(server.Local(deeper)), !r.DeeperLost);
        // A refusal leaves the session as it is: a step by an absolute
        // path goes on.
        EXPECT_EQ(c.SizeEx(QStringLiteral("/x.txt")), 4);
    }
}

// A folder q"x beside a folder q, each with its own victim.txt, on servers
// that write PWD as the standard has it, with the quote not doubled (as
// Pure-FTPd does) and with no quotes at all. However the session got into
// q"x (a CWD by its path, a raw one, a relative one), a step by a relative
// name acts in q"x: as the pane does it, after the server ended the
// session idle (421), and a rename that looks at the new name first. The
// server's disk is the verdict: q's file is never the one touched.
TEST(FtpSessionFolder, AFolderWhosePwdReadsTwoWaysIsTheOneTheSessionWentTo)
{
    EnsureTestApp();
    const QString qx = QStringLiteral("/q\"x");
    const auto raw = [](TFtpEx& c, const QString& line) { c.QuoteEx(line); };
    struct Step {
        const char* What;
        std::function<void(TFtpEx&)> Reach;
        bool Idle; // the server ends the session before the step
        std::function<void(TFtpEx&)> Act; // takes q"x's victim.txt away
    };
    const Step steps[] = {
        {"CWD by its path, PWD as the pane asks; DELE after a 421",
         [&](TFtpEx& c) {
             c.ChangeDirEx(qx);
             EXPECT_EQ(c.GetCurrentDir(), qx);
         },
         true, [](TFtpEx& c) { c.DeleteEx(QStringLiteral("victim.txt")); }},
        {"raw CWD by its path; raw DELE after a 421", [&](TFtpEx& c) { raw(c, QStringLiteral("CWD ") + qx); }, true,
         [&](TFtpEx& c) { raw(c, QStringLiteral("DELE victim.txt")); }},
        {"raw CWD /, raw relative CWD; raw DELE after a 421",
         [&](TFtpEx& c) {
             raw(c, QStringLiteral("CWD /"));
             raw(c, QStringLiteral("CWD q\"x"));
         },
         true, [&](TFtpEx& c) { raw(c, QStringLiteral("DELE victim.txt")); }},
        {"CWD by its path; a rename that looks first",
         [&](TFtpEx& c) { c.ChangeDirEx(qx); }, false,
         [](TFtpEx& c) {
             FtpRemoteLookup probe(&c);
             c.RenameEx(QStringLiteral("victim.txt"), QStringLiteral("renamed.txt"), &probe);
         }},
    };
    for (const char* style : {"", "undoubled", "unquoted"}) {
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(*style ? style : "doubled") + ": " + step.What);
            QStringList options;
            if (*style) options << QStringLiteral("--pwd-style") << QString::fromLatin1(style);
            if (step.Idle) options << QStringLiteral("--idle-421") << QStringLiteral("1");
            FtpServer server(options);
            ASSERT_GT(server.Port(), 0);
            server.MakeFile(QStringLiteral("q\"x/victim.txt"), "in q\"x");
            server.MakeFile(QStringLiteral("q/victim.txt"), "in q");
            CapturedLog log;
            TFtpEx c;
            server.Configure(c);
            c.Connect();
            step.Reach(c);
            if (step.Idle) {
                ASSERT_TRUE(AwaitEnd(c));
            }
            QString error;
            try {
                step.Act(c);
            } catch (const std::exception& e) {
                error = ExceptionText(e);
            }
            EXPECT_EQ(error, QString());
            EXPECT_EQ(server.Read(QStringLiteral("q/victim.txt")), QByteArray("in q"));
            EXPECT_FALSE(QFileInfo::exists(server.Local(QStringLiteral("q\"x/victim.txt"))));
            EXPECT_EQ(NamesIn(server, QStringLiteral("q")), QStringList{QStringLiteral("victim.txt")});
        }
    }
}

// A folder "my files" beside a folder "my", each with its own x.txt, on
// servers that write PWD with quotes (a quote in it doubled or not), with
// none, and with none and words after the path ("257 /my files is the
// current directory."). However the session came to "my files" (the
// folder it logged in to, as a pane opened at the server's address without
// a path finds it; a CWD by its path; a raw relative CWD, as the command
// tester sends it), it names "my files", and after the server ended the
// session idle a DELE by a relative name removes my files/x.txt. Where no
// two PWD answers are alike, nothing proves a reading of a line that has
// more than one: the folder stays unknown and the DELE is refused. The
// server's disk is the verdict: my/x.txt is never the one removed.
TEST(FtpSessionFolder, AFolderWithABlankIsTheOneTheSessionWentToHoweverPwdIsWritten)
{
    EnsureTestApp();
    const QString folder = QStringLiteral("/my files");
    enum class Reach { Pane, LogIn, Cwd, RawCwd };
    struct Way {
        const char* What;
        Reach How;
        bool NeedsProof; // nothing the session sent names the folder
    };
    const Way ways[] = {{"a pane at the server's address", Reach::Pane, true},
                        {"the folder logged in to", Reach::LogIn, true},
                        {"CWD by its path", Reach::Cwd, false},
                        {"a raw relative CWD", Reach::RawCwd, true}};
    struct Style {
        const char* Name;
        bool Proves; // a change into a reading proves it
    };
    const Style styles[] = {
        {"", true}, {"undoubled", true}, {"unquoted", true}, {"remark", true}, {"remark-changing", false}};
    for (const Style& style : styles) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(*style.Name ? style.Name : "doubled") + ", " + way.What);
            const bool known = style.Proves || !way.NeedsProof;
            QStringList options{QStringLiteral("--idle-421"), QStringLiteral("1")};
            if (*style.Name) options << QStringLiteral("--pwd-style") << QString::fromLatin1(style.Name);
            if (way.How == Reach::Pane || way.How == Reach::LogIn)
                options << QStringLiteral("--home-folder") << QStringLiteral("my files");
            FtpServer server(options);
            ASSERT_GT(server.Port(), 0);
            server.MakeFile(QStringLiteral("my files/x.txt"), "mine");
            server.MakeFile(QStringLiteral("my/x.txt"), "decoy");
            TFtpPaneListing pane(AnswerConnect([](FtpConnectSettings& s) { s.ReadTimeoutSeconds = 20; }));
            TFtpEx own;
            server.Configure(own);
            TFtpEx* c = &own;
            QString named;
            try {
                if (way.How == Reach::Pane) {
                    kelnor::ListingPlace place;
                    pane.Open(QStringLiteral("ftp://user@127.0.0.1:%1").arg(server.Port()), place);
                    QStringList names;
                    for (kelnor::FileData e; names.size() < 100 && pane.Next(e);) names << e.GetName();
                    pane.Close();
                    EXPECT_EQ(names, (QStringList{QStringLiteral(".."), QStringLiteral("x.txt")}));
                    named = place.innerFolder;
                    ASSERT_TRUE(pane.FtpConnection);
                    c = pane.FtpConnection.get();
                } else {
                    own.Connect();
                    if (way.How == Reach::Cwd) own.ChangeDirEx(folder);
                    if (way.How == Reach::RawCwd) {
                        EXPECT_EQ(own.QuoteEx(QStringLiteral("CWD my files")), 250);
                    }
                    named = own.GetCurrentDir();
                }
            } catch (const std::exception& e) {
                named = ExceptionText(e);
            }
            if (known) {
                EXPECT_EQ(named, folder);
            } else {
                EXPECT_NE(named, folder);
                EXPECT_NE(named, QStringLiteral("/my"));
            }
            if (way.How == Reach::Pane && !known) continue; // the pane let its connection go
            ASSERT_TRUE(AwaitEnd(*c));
            QString error;
            try {
                c->DeleteEx(QStringLiteral("x.txt"));
            } catch (const std::exception& e) {
                error = ExceptionText(e);
            }
            EXPECT_EQ(server.Read(QStringLiteral("my/x.txt")), QByteArray("decoy"));
            EXPECT_EQ(QFileInfo::exists(server.Local(QStringLiteral("my files/x.txt"))), !known) << error.toStdString();
            EXPECT_EQ(error.contains(QStringLiteral("実行しません")), !known) << error.toStdString();
        }
    }
}

// A server's reply of several lines (here DELE's: "250-File removed." then
// "250 Done.") is logged as lines: the first on the item's line, the
// others each a line of its own, no line holding the line ends as "\r\n".
TEST(FtpSessionReplies, AReplyOfSeveralLinesIsLoggedALineEach)
{
    EnsureTestApp();
    ResetCommandState();
    FtpServer server({QStringLiteral("--multi-line-reply"), QStringLiteral("DELE")});
    ASSERT_GT(server.Port(), 0);
    server.MakeFile(QStringLiteral("f.txt"), "f");
    TFtpEx pane;
    server.Configure(pane);
    pane.Connect();
    CapturedLog log;
    TFtpDelete job(&pane, {QStringLiteral("/f.txt")}, nullptr, nullptr, CurrentOperationContext());
    RunWithin(job, 20000);
    EXPECT_TRUE(job.Succeeded);
    EXPECT_FALSE(QFileInfo::exists(server.Local(QStringLiteral("f.txt"))));
    const QStringList lines = log.Lines();
    const qsizetype item = lines.indexOf(QStringLiteral("FtpDelete: f.txt .... 成功: 250-File removed."));
    ASSERT_GE(item, 0) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.value(item + 1), QStringLiteral("Done."));
    for (const QString& line : lines) EXPECT_FALSE(line.contains(QLatin1String("\\r"))) << line.toStdString();
    ResetCommandState();
}

// An upload that replaces a file: the question is answered after the
// server has ended the idle session (421), and its log-in again is refused
// (421, too many users). No STOR went out, so no hidden file was begun: the
// upload fails as a lost session, in the server's words and saying that
// logging in again failed, and its line names no hidden file left on the
// server; the server's disk holds only the old file.
TEST(FtpUploadLostSession, ASessionLostBeforeTheStoreNamesNoHiddenFile)
{
    EnsureTestApp();
    ResetCommandState();
    QTemporaryDir store;
    QFile old(store.filePath(QStringLiteral("f.txt")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("theirs");
    old.close();
    HostileServer server({QStringLiteral("--idle-421"), QStringLiteral("0.5"), QStringLiteral("--greetings"),
                          QStringLiteral("normal,busy"), QStringLiteral("--store"), store.path()});
    ASSERT_GT(server.Port(), 0);
    // Answered "overwrite" once the server has ended the session.
    class LateAnswer : public ProgressAnswers {
    public:
        int AskCopyConflict(CopyConflictQuestion& q) override
        {
            QThread::msleep(1500);
            q.ConfrictMode = ConfrictOverwrite;
            return mr::Yes;
        }
    } answers;
    QTemporaryDir local;
    WriteFile(local.filePath(QStringLiteral("f.txt")), "mine");
    CapturedLog log;
    TFtpEx pane;
    server.Configure(pane);
    pane.ReadTimeout = 5000;
    CopyOptions options;
    TFtpUpload job(&pane, {local.filePath(QStringLiteral("f.txt"))}, {QStringLiteral("/up/f.txt")}, nullptr, &options, 0,
                   CurrentOperationContext());
    RunWithin(job, 20000);
    const QString text = log.Lines().join(u'\n');
    EXPECT_FALSE(job.Succeeded);
    EXPECT_TRUE(text.contains(QStringLiteral("421 Timeout."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("接続し直せませんでした: 421 Too many users, try later."))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("一時ファイルが残っています"))) << text.toStdString();
    EXPECT_EQ(QDir(store.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("f.txt")});
    ResetCommandState();
}

// A stop while an upload waits for the reply of a server far away (every
// reply 1.5 s late, the upload's own 20 s): the stopped session is given up
// after the stop's grace, and the short session that would delete the
// hidden file is over within that grace too, log-in and all, however many
// replies it would take. A hidden file it could not delete in time is
// named, and only then.
TEST(FtpUploadStop, TheCleanupAfterAStopEndsWithinTheGraceOnASlowServer)
{
    EnsureTestApp();
    ResetCommandState();
    CapturedLog log;
    FtpServer server({QStringLiteral("--reply-delay"), QStringLiteral("1.5"), QStringLiteral("--upload-reply-delay"),
                      QStringLiteral("20")});
    ASSERT_GT(server.Port(), 0);
    TFtpEx pane;
    server.Configure(pane);
    StoppedUpload stopped;
    ASSERT_NO_FATAL_FAILURE(StopUploadAwaitingItsReply(server, pane, stopped));
    const QDir up(server.Local(QStringLiteral("up")));
    const auto hidden = [&] { return up.entryList({QStringLiteral(".vesk2-up-*")}, QDir::Files | QDir::Hidden); };
    // The grace for the stopped session's reply, then at most as much for
    // the whole cleanup.
    EXPECT_LT(stopped.Waited, 8000);
    EXPECT_FALSE(stopped.Worker->Succeeded);
    const QString text = log.Lines().join(u'\n');
    EXPECT_TRUE(text.contains(msg::AbortAll)) << text.toStdString();
    EXPECT_FALSE(up.exists(QStringLiteral("f.bin")));
    const QStringList left = hidden();
    for (const QString& name : left)
        EXPECT_TRUE(text.contains(QStringLiteral("サーバーに一時ファイルが残っています: /up/") + name)) << text.toStdString();
    EXPECT_EQ(text.contains(QStringLiteral("一時ファイルが残っています")), !left.isEmpty()) << text.toStdString();
    ResetCommandState();
}

// A session the server ends mid-walk (at the command after the first
// file's rename, so the client has sent it) on a host that then drops
// connection attempts: the job's log-in again waits for a connection that
// never comes, and a stop meanwhile is heard within a second, where the
// whole time-out (20 s here) went by.
TEST(FtpUploadStop, AStopWhileAJobLogsInAgainIsHeardWithinASecond)
{
    EnsureTestApp();
    ResetCommandState();
    CapturedLog log;
    FtpServer server({QStringLiteral("--hang-up-at-the-command-after-rename"), QStringLiteral("--deaf-after-sessions"),
                      QStringLiteral("1")});
    ASSERT_GT(server.Port(), 0);
    server.MakeDir(QStringLiteral("up"));
    QTemporaryDir local;
    WriteFile(local.filePath(QStringLiteral("a.txt")), "a");
    WriteFile(local.filePath(QStringLiteral("b.txt")), "b");
    TFtpEx pane;
    server.Configure(pane);
    TFtpUpload job(&pane, {local.filePath(QStringLiteral("a.txt")), local.filePath(QStringLiteral("b.txt"))},
                   {QStringLiteral("/up/a.txt"), QStringLiteral("/up/b.txt")}, nullptr, nullptr, mr::YesToAll,
                   CurrentOperationContext());
    job.StartNow();
    QElapsedTimer t;
    t.start();
    while (!job.IsFinished() && !log.Lines().contains(kReopened) && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(log.Lines().contains(kReopened)) << log.Lines().join(u'\n').toStdString();
    // Well into the wait for the connection.
    QThread::msleep(300);
    job.Stop();
    t.restart();
    while (!job.IsFinished() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 heard = t.elapsed();
    job.WaitIfStarted();
    QCoreApplication::sendPostedEvents();
    const QString text = log.Lines().join(u'\n');
    EXPECT_LT(heard, 1000) << text.toStdString();
    EXPECT_FALSE(job.Succeeded);
    EXPECT_TRUE(text.contains(QStringLiteral("FtpUpload: b.txt .... 失敗: 中止"))) << text.toStdString();
    EXPECT_EQ(server.Read(QStringLiteral("up/a.txt")), QByteArray("a"));
    EXPECT_FALSE(QFileInfo::exists(server.Local(QStringLiteral("up/b.txt"))));
    ResetCommandState();
}

namespace {

enum class Worker { Download, DownloadMove, Upload, UploadMove, MoveWithin, Delete, Chmod };

// The job of kind over a.txt, b.txt and c.txt: on the server in src/ (to
// local/got/, or to dst/ within), or in local/ (to dst/).
std::unique_ptr<TFtpThread> JobOverThreeFiles(Worker kind, TFtpEx& pane, const QString& local)
{
    const OperationContext context = CurrentOperationContext();
    QStringList sources, dests;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        const QString n = QString::fromLatin1(name);
        const bool up = kind == Worker::Upload || kind == Worker::UploadMove;
        sources << (up ? local + u'/' + n : QStringLiteral("/src/") + n);
        dests << (kind == Worker::Download || kind == Worker::DownloadMove ? local + QStringLiteral("/got/") + n
                                                                           : QStringLiteral("/dst/") + n);
    }
    switch (kind) {
    case Worker::Download:
        return std::make_unique<TFtpDownload>(&pane, sources, dests, nullptr, nullptr, mr::YesToAll, context);
    case Worker::DownloadMove:
        return std::make_unique<TFtpDownloadMove>(&pane, sources, dests, nullptr, nullptr, mr::YesToAll, context);
    case Worker::Upload:
        return std::make_unique<TFtpUpload>(&pane, sources, dests, nullptr, nullptr, mr::YesToAll, context);
    case Worker::UploadMove:
        return std::make_unique<TFtpUploadMove>(&pane, sources, dests, nullptr, nullptr, mr::YesToAll, context);
    case Worker::MoveWithin:
        return std::make_unique<TFtpMove>(&pane, sources, dests, nullptr, nullptr, mr::YesToAll, context);
    case Worker::Delete:
        return std::make_unique<TFtpDelete>(&pane, sources, nullptr, nullptr, context);
    case Worker::Chmod: {
        FtpModifyAllSettings s;
        s.ChangePermission = true;
        s.ClearMask = 0044;
        return std::make_unique<TFtpModifyAll>(&pane, sources, s, ModifyAllParams{}, context);
    }
    }
    return nullptr;
}

// The scripted server's options that end a session as rule says
// (--end-session), each command it takes logged to commands.
QStringList EndingAt(const char* rule, const QString& commands)
{
    return {QStringLiteral("--end-session"), QString::fromLatin1(rule), QStringLiteral("--command-log"), commands};
}

unsigned ModeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFFFFF;
}

} // namespace

// The server ends the job's session at one command of b.txt's step, as it
// reads it (a reset, as by a NAT's or a firewall's time-out; an orderly
// close; a 421; or the command carried out and then the close): the job
// logs in again and goes on, each of a.txt, b.txt and c.txt done once. A
// question goes again; a store goes again under a fresh hidden name; a
// DELE or a rename whose reply never came is looked at first (the old
// name there: again; gone: it was done, and the log says so). The server's
// disk is the verdict.
TEST(FtpSessionEnds, ASessionTheServerEndsAtAStepLogsInAgainAndTheJobGoesOn)
{
    EnsureTestApp();
    ResetCommandState();
    struct Row {
        const char* What;
        Worker Kind;
        const char* End; // the server's --end-session rule
        bool Done = false; // the step was carried out: the log says it was
    };
    const Row rows[] = {
        {"download, reset at SIZE", Worker::Download, "SIZE b.txt reset"},
        {"download, closed at SIZE", Worker::Download, "SIZE b.txt close"},
        {"download, 421 to SIZE", Worker::Download, "SIZE b.txt 421"},
        {"download, reset at RETR", Worker::Download, "RETR b.txt reset"},
        {"download, the session gone after PASV, its port refused", Worker::Download, "PASV *#3 pasv-gone"},
        {"download-move, closed at DELE", Worker::DownloadMove, "DELE b.txt close"},
        {"download-move, DELE done, then closed", Worker::DownloadMove, "DELE b.txt done", true},
        {"upload, reset at the store", Worker::Upload, "STOR .vesk2-up-*#2 reset"},
        {"upload, the session gone after PASV, its port refused", Worker::Upload, "PASV *#3 pasv-gone"},
        {"upload, an OOPS to RNFR, then closed (vsftpd's session process gone)", Worker::Upload,
         "RNFR .vesk2-up-*#2 oops"},
        {"upload, 421 to the store", Worker::Upload, "STOR .vesk2-up-*#2 421"},
        {"upload, closed at RNTO", Worker::Upload, "RNTO b.txt close"},
        {"upload, RNTO done, then closed", Worker::Upload, "RNTO b.txt done", true},
        {"upload-move, closed at the store", Worker::UploadMove, "STOR .vesk2-up-*#2 close"},
        {"move within, reset at RNFR", Worker::MoveWithin, "RNFR b.txt reset"},
        {"move within, 421 to RNTO", Worker::MoveWithin, "RNTO b.txt 421"},
        {"move within, RNTO done, then reset", Worker::MoveWithin, "RNTO b.txt done", true},
        {"delete, reset at DELE", Worker::Delete, "DELE b.txt reset"},
        {"delete, 421 to DELE", Worker::Delete, "DELE b.txt 421"},
        {"delete, DELE done, then closed", Worker::Delete, "DELE b.txt done", true},
        {"delete, an OOPS to DELE, then closed", Worker::Delete, "DELE b.txt oops"},
        {"change of mode, reset at SITE CHMOD", Worker::Chmod, "SITE b.txt reset"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.What);
        QTemporaryDir logs;
        const QString commands = logs.filePath(QStringLiteral("commands"));
        FtpServer server(EndingAt(r.End, commands));
        ASSERT_GT(server.Port(), 0);
        server.MakeDir(QStringLiteral("dst"));
        QTemporaryDir local;
        QDir().mkpath(local.filePath(QStringLiteral("got")));
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            const QString n = QString::fromLatin1(name);
            server.MakeFile(QStringLiteral("src/") + n, "bytes of " + n.toLatin1());
            ::chmod(QFile::encodeName(server.Local(QStringLiteral("src/") + n)).constData(), 0644);
            WriteFile(local.filePath(n), "bytes of " + n.toLatin1());
        }
        CapturedLog log;
        TFtpEx pane;
        server.Configure(pane);
        pane.ReadTimeout = 10000;
        std::unique_ptr<TFtpThread> job = JobOverThreeFiles(r.Kind, pane, local.path());
        RunWithin(*job, 60000);
        const QString text = log.Lines().join(u'\n');
        EXPECT_TRUE(job->Succeeded) << text.toStdString();
        EXPECT_TRUE(log.Lines().contains(kReopened)) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("済んでいます")), r.Done) << text.toStdString();
        job.reset();
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            const QString n = QString::fromLatin1(name);
            SCOPED_TRACE(name);
            const QByteArray bytes = "bytes of " + n.toLatin1();
            const bool sourceGoes = r.Kind == Worker::DownloadMove || r.Kind == Worker::UploadMove ||
                                    r.Kind == Worker::MoveWithin || r.Kind == Worker::Delete;
            const bool up = r.Kind == Worker::Upload || r.Kind == Worker::UploadMove;
            const QString source = up ? local.filePath(n) : server.Local(QStringLiteral("src/") + n);
            EXPECT_EQ(QFileInfo::exists(source), !sourceGoes);
            switch (r.Kind) {
            case Worker::Download:
            case Worker::DownloadMove:
                EXPECT_EQ(TreeOf(local.path())[QStringLiteral("got/") + n], bytes);
                break;
            case Worker::Upload:
            case Worker::UploadMove:
            case Worker::MoveWithin:
                EXPECT_EQ(server.Read(QStringLiteral("dst/") + n), bytes);
                break;
            case Worker::Delete:
                break;
            case Worker::Chmod:
                EXPECT_EQ(ModeOf(source), 0600u);
                break;
            }
        }
        // No hidden file of the job's is left, and nothing else came.
        if (r.Kind == Worker::Upload || r.Kind == Worker::UploadMove || r.Kind == Worker::MoveWithin) {
            EXPECT_EQ(NamesIn(server, QStringLiteral("dst")),
                      (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
        }
        // Every file went up under a hidden name: the session's end is no
        // refusal of that way.
        QFile sent(commands);
        ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
        const QString lines = QString::fromUtf8(sent.readAll());
        EXPECT_FALSE(lines.contains(QRegularExpression(QStringLiteral("^STOR /dst/[abc]\\.txt"),
                                                       QRegularExpression::MultilineOption)))
            << lines.toStdString();
    }
    ResetCommandState();
}

// One step whose command the server ends the session at, alone on a
// connection: what may have been done is never sent again unlooked at. A
// DELE whose look cannot tell fails as the program's own refusal, saying
// why, sent once; a question and a MKD (whose answer is the look) go again.
// The server's command log and disk are the verdict.
TEST(FtpSessionEnds, AStepThatMayHaveBeenDoneIsNeverSentAgainUnlookedAt)
{
    EnsureTestApp();
    enum class Look { None, Unknown };
    struct Row {
        const char* What;
        const char* End;
        Look Looks;
        std::function<void(TFtpEx&)> Step;
        const char* Verb; // counted in the command log
        int Sent;
        const char* Says; // in the error; none: no error
        bool Declined = false;
    };
    const Row rows[] = {
        {"DELE whose look cannot tell, done", "DELE x.txt done", Look::Unknown,
         [](TFtpEx& c) { c.DeleteEx(QStringLiteral("/x.txt")); }, "DELE", 1, "削除が済んだか確かめられません", true},
        {"SIZE, 421", "SIZE x.txt 421", Look::None,
         [](TFtpEx& c) { EXPECT_EQ(c.SizeEx(QStringLiteral("/x.txt")), 1); }, "SIZE", 2, nullptr},
        {"STAT, 421", "STAT x.txt 421", Look::None,
         [](TFtpEx& c) {
             FtpListItem item;
             EXPECT_EQ(c.StatEx(QStringLiteral("/x.txt"), item), FtpPresence::Present);
         },
         "STAT", 2, nullptr},
        {"MKD, done", "MKD new done", Look::None,
         [](TFtpEx& c) { EXPECT_THROW(c.MakeDirEx(QStringLiteral("/new")), FtpRefused); }, "MKD", 2, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.What);
        QTemporaryDir logs;
        const QString commands = logs.filePath(QStringLiteral("commands"));
        FtpServer server(EndingAt(r.End, commands));
        ASSERT_GT(server.Port(), 0);
        server.MakeFile(QStringLiteral("x.txt"), "x");
        TFtpEx c;
        server.Configure(c);
        c.Passive = true;
        if (r.Looks == Look::Unknown) c.LookNow = [](const QString&) { return FtpPresence::Unknown; };
        c.Connect();
        QString error;
        bool declined = false;
        try {
            r.Step(c);
        } catch (const DeclinedError& e) {
            declined = true;
            error = ExceptionText(e);
        } catch (const std::exception& e) {
            error = ExceptionText(e);
        }
        if (r.Says) {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_TRUE(error.contains(QString::fromUtf8(r.Says), Qt::CaseInsensitive)) << error.toStdString();
            EXPECT_EQ(declined, r.Declined) << error.toStdString();
        } else {
            EXPECT_EQ(error, QString());
        }
        QFile log(commands);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n');
        const QString verb = QString::fromLatin1(r.Verb);
        EXPECT_EQ(lines.filter(QRegularExpression(u'^' + verb + u' ')).size(), r.Sent) << lines.join(u'|').toStdString();
        // The session goes on: the next step logs in again.
        EXPECT_EQ(c.SizeEx(QStringLiteral("/x.txt")) >= 0, QFileInfo::exists(server.Local(QStringLiteral("x.txt"))));
    }
}
