// The FTP worker base and the folder-size worker against pyftpdlib.
#include "FtpWorkerFixture.h"

#include "ftp/DirSearchFtp.h"
#include "ftp/FtpCalcDir.h"
#include "ftp/FtpThread.h"

namespace {

// A transfer worker that keeps the base work operations: downloads one file.
class DownloadProbe : public TFtpThread {
public:
    DownloadProbe(TFtpEx* c, QString target)
        : TFtpThread(c, QStringLiteral("FtpDownload"), CurrentOperationContext()), target_(std::move(target))
    {
    }
    // Waits for the thread to end before target_ and the probe are destroyed, even when a test
    // stops early.
    ~DownloadProbe() override { TerminateAndWait(); }
    // The worker thread sets this and the test's loop reads it on the main thread, so it must be
    // atomic.
    std::atomic<bool> InTransfer{false};

protected:
    void Execute() override
    {
        // The 2 given here is what the test later expects in window.Panes once the end is
        // notified.
        RunFtpOperation(2, [this] { Connection()->GetEx(QStringLiteral("/big.bin"), target_, true, false); });
    }
    void FtpWork(TWorkMode m, std::int64_t n) override
    {
        // Marks that the transfer has begun before the base handling runs, so the test stops the
        // worker mid-transfer rather than before connecting.
        InTransfer = true;
        TFtpThread::FtpWork(m, n);
    }

private:
    QString target_;
};

class FtpThreadTest : public FtpWorkerTest {
protected:
    void SetUp() override
    {
        FtpWorkerTest::SetUp();
        // Routes the workers' end notifications into window.Panes, which the tests check.
        NotifyWindow(window);
        // With ten.bin below, the expected rows follow: folder holds 1 file of 10 bytes, and the
        // total is 2 files of 100 + 10 = 110 bytes.
        server.MakeFile(QStringLiteral("top/one.bin"), QByteArray(100, 'a'));
        server.MakeFile(QStringLiteral("top/folder/sub/ten.bin"), QByteArray(10, 'c'));
    }

    PaneWindow window;
};

TEST_F(FtpThreadTest, PrivateCopyIsConnectedAndDroppedWhilePaneKeepsItsState)
{
    {
        TFtpCalcDir worker(&pane, {QStringLiteral("/top/folder"), QStringLiteral("/top/one.bin")}, CurrentOperationContext());
        // Without ShareSession the worker makes its own connection, so the pane stays disconnected
        // after it.
        EXPECT_FALSE(worker.Shared());
        EXPECT_NE(worker.Connection(), &pane);
        RunWorker(worker);
        EXPECT_TRUE(worker.Succeeded);
        EXPECT_FALSE(worker.Connection()->Connected());
    }
    EXPECT_FALSE(pane.Connected());
    const QString text = log.Lines().join(u'\n');
    EXPECT_TRUE(text.contains(TDirFtpCalcDir::DataRow(QStringLiteral("folder"), 1, 1, 10).trimmed()));
    EXPECT_TRUE(text.contains(TDirFtpCalcDir::DataRow(QStringLiteral("Total"), 2, 2, 110).trimmed()));
    EXPECT_TRUE(window.Panes.empty()) << "a size report refreshes no pane";
}

TEST_F(FtpThreadTest, SharedSessionStaysConnectedAndGetsItsHandlersBack)
{
    // A connected shared pane is used by the worker itself; the two rounds check it stays
    // connected and its OnWork handler is put back each time.
    pane.ShareSession = true;
    pane.Connect();
    int mine = 0;
    pane.OnWork = [&mine](TWorkMode, std::int64_t) { ++mine; };
    for (int round = 0; round < 2; ++round) {
        TFtpCalcDir worker(&pane, {QStringLiteral("/top/folder")}, CurrentOperationContext());
        EXPECT_TRUE(worker.Shared());
        EXPECT_EQ(worker.Connection(), &pane);
        RunWorker(worker);
        EXPECT_TRUE(worker.Succeeded);
    }
    EXPECT_TRUE(pane.Connected());
    ASSERT_TRUE(pane.OnWork);
    pane.OnWork(wmRead, 1);
    EXPECT_EQ(mine, 1);
}

TEST_F(FtpThreadTest, StopDuringTransferFailsWithStopAndStillNotifies)
{
    server.MakeFile(QStringLiteral("big.bin"), QByteArray(64 * 1024 * 1024, 'x'));
    DownloadProbe worker(&pane, local + QStringLiteral("/big.bin"));
    worker.StartNow();
    QElapsedTimer t;
    t.start();
    while (!worker.InTransfer && !worker.IsFinished() && t.elapsed() < 60000) QCoreApplication::processEvents();
    worker.Stop();
    while (!worker.IsFinished() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.WaitIfStarted();
    // Delivers the posted end notifications before window.Panes and the log are checked.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(worker.Succeeded);
    const QStringList lines = log.Lines();
    EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("失敗: 中止")));
    EXPECT_TRUE(lines.contains(QStringLiteral("FtpDownload 中止")));
    EXPECT_EQ(window.Panes, std::vector<quintptr>{2});
    EXPECT_FALSE(QFileInfo::exists(local + QStringLiteral("/big.bin")));
}

TEST_F(FtpThreadTest, FailedConnectIsLoggedAndNotified)
{
    // A refused log-in makes the connect fail, so the worker ends with the stop line.
    pane.Password = QStringLiteral("wrong");
    TFtpCalcDir worker(&pane, {QStringLiteral("/top/one.bin")}, CurrentOperationContext());
    RunWorker(worker);
    EXPECT_FALSE(worker.Succeeded);
    EXPECT_TRUE(log.Lines().contains(QStringLiteral("FtpCalcDir 中止")));
}

} // namespace
