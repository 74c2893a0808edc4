// Sessions the server ended while they sat idle, and the short session an
// upload opens to clean up after a stop, against pyftpdlib.
#include "FtpWorkerFixture.h"

#include "foundation/Messages.h"
#include "foundation/OperationOptions.h"
#include "ftp/FtpDownload.h"
#include "ftp/FtpMove.h"
#include "ftp/FtpPaneListing.h"
#include "ftp/FtpUpload.h"
#include "ftp/FtpUploadMove.h"

#include <QThread>
#include <memory>

namespace {

const QString kReopened = QStringLiteral("Remote(FTP): サーバーが接続を閉じたため接続し直します");
const QString kIdle421 = QStringLiteral("Remote(FTP): 421-Control connection timed out.");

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
        TFtpPaneListing pane([&](const QString& host, int port, const QString& user, const QString& path, int,
                                 FtpConnectSettings& s) {
            ++asked;
            s.Host = host;
            s.Port = port;
            s.User = user;
            s.Password = QStringLiteral("secret");
            s.Dir = path;
            s.Passive = r.Passive;
            s.ShareSession = r.Shared;
            s.ReadTimeoutSeconds = 10;
            return true;
        });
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
