// The FTP folder walker and the folder-size report, against pyftpdlib.
#include "FtpServerFixture.h"

#include "commands/FileOperationThread.h"
#include "foundation/AppLogs.h"
#include "filelist/core/FormatFileSize.h"
#include "ftp/DirSearchFtp.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A worker that only lends the walker its cancel event, progress and log.
class Holder : public TFileOperationThread {
public:
    // The thread has nothing to do, because Execute is empty; the walker runs on the test's own
    // thread and uses only the worker's cancel event, log and Succeeded flag.
    Holder() : TFileOperationThread(QStringLiteral("FtpCalcDir"), Context()) {}
    static OperationContext Context()
    {
        OperationContext c;
        c.Log = OperationLog();
        return c;
    }
    // Stops the thread before the members it uses are destroyed.
    ~Holder() override { TerminateAndWait(); }

protected:
    void Execute() override {}
};

// Uses DataRow's default for how fully the row was counted, unlike the rows built with
// SizeCounted::Partly further down.
QString Row(const QString& name, int files, int dirs, std::uint64_t size)
{
    return TDirFtpCalcDir::DataRow(name, files, dirs, size);
}

class FtpCalcDirTest : public ::testing::Test {
protected:
    // Every test starts from the same tree: 100-byte and 2000-byte files in top, a 10-byte file in
    // folder/sub and an empty folder. The connection is opened here, so a test that needs another
    // server must reconnect.
    void SetUp() override
    {
        ASSERT_GT(server.Port(), 0);
        server.MakeFile(QStringLiteral("top/one.bin"), QByteArray(100, 'a'));
        server.MakeFile(QStringLiteral("top/two.bin"), QByteArray(2000, 'b'));
        server.MakeFile(QStringLiteral("top/folder/sub/ten.bin"), QByteArray(10, 'c'));
        server.MakeDir(QStringLiteral("top/empty"));
        server.Configure(conn);
        conn.Connect();
    }

    // Walks the sources and returns the report, or the error that ended it.
    QStringList Walk(const QStringList& sources, QString* error = nullptr)
    {
        TDirFtpCalcDir walker(worker, &conn, QStringLiteral("/top"));
        // FailCount keeps growing over the worker's life, so failures is its difference across
        // this one walk.
        const std::uint32_t failedBefore = worker.Log->FailCount;
        SizeCounted counted = SizeCounted::All;
        // Any Exception ends the walk, yet the report is still written, marked as only partly
        // counted.
        try {
            walker.WalkList(sources);
        } catch (const Exception& e) {
            if (error) *error = e.Message();
            counted = SizeCounted::Partly;
        }
        walker.WriteReport(counted);
        failures = int(worker.Log->FailCount - failedBefore);
        return walker.Report();
    }

    CapturedLog log; // before the worker, which writes into it
    FtpServer server;
    TFtpEx conn;
    Holder worker;
    int failures = 0;
};

TEST_F(FtpCalcDirTest, SelectedFilesFillTheCurrentRow)
{
    // Selected files fill the [Current] row: 100 + 2000 = 2100 bytes in 2 files.
    const QStringList report = Walk({QStringLiteral("/top/one.bin"), QStringLiteral("/top/two.bin")});
    EXPECT_EQ(report, (QStringList{TDirFtpCalcDir::HeaderLine(), TDirFtpCalcDir::RuleLine(),
                                   Row(QStringLiteral("[Current]"), 2, 0, 2100), TDirFtpCalcDir::RuleLine(),
                                   Row(QStringLiteral("Total"), 2, 0, 2100)}));
    // The total shows both the formatted size and the exact byte count in parentheses.
    EXPECT_TRUE(report.join(u'\n').contains(kelnor::FormatFileSize(2100) + QStringLiteral(" (2100)")));
}

TEST_F(FtpCalcDirTest, SelectedFolderGetsItsOwnRow)
{
    // LIST and MLSD listings must give the same report.
    for (const bool mlsd : {false, true}) {
        SCOPED_TRACE(mlsd ? "MLSD" : "LIST");
        conn.UseMLIS = mlsd;
        const QStringList report = Walk({QStringLiteral("/top/folder"), QStringLiteral("/top/empty")});
        EXPECT_TRUE(report.contains(Row(QStringLiteral("folder"), 1, 1, 10)));
        // An empty listing is an empty folder, not a missing one.
        EXPECT_TRUE(report.contains(Row(QStringLiteral("empty"), 0, 0, 0)));
        // [Current] counts the two selected folders, and Total adds what lies inside them: 1 file
        // and 1 + 2 = 3 folders.
        EXPECT_TRUE(report.contains(Row(QStringLiteral("[Current]"), 0, 2, 0)));
        EXPECT_TRUE(report.contains(Row(QStringLiteral("Total"), 1, 3, 10)));
    }
}

TEST_F(FtpCalcDirTest, LinkToFolderCountsAsFileAndIsNotEntered)
{
    // The link's target text "folder" is six bytes long, which is the size Total expects for the
    // link counted as a file.
    ASSERT_EQ(::symlink("folder", server.Local(QStringLiteral("top/link")).toLocal8Bit().constData()), 0);
    const QStringList report = Walk({QStringLiteral("/top/link")});
    EXPECT_FALSE(report.join(u'\n').contains(QLatin1String("link ")));
    EXPECT_TRUE(report.contains(Row(QStringLiteral("Total"), 1, 0, 6)));
}

TEST_F(FtpCalcDirTest, UnlistableSubfolderIsReportedAndPassedOver)
{
    // A folder the server will not list.
    FtpServer refusing({QStringLiteral("--no-list"), QStringLiteral("top/folder/sub/away")});
    ASSERT_GT(refusing.Port(), 0);
    refusing.MakeFile(QStringLiteral("top/folder/sub/ten.bin"), QByteArray(10, 'c'));
    conn.Disconnect();
    refusing.Configure(conn);
    conn.Connect();
    for (const bool mlsd : {false, true}) {
        SCOPED_TRACE(mlsd ? "MLSD" : "LIST");
        conn.UseMLIS = mlsd;
        // The refused subfolder still counts as a folder, so folder shows 2. The refusal is logged
        // as one failure and clears Succeeded, but the walk goes on.
        const QStringList report = Walk({QStringLiteral("/top/folder")});
        // The rows that miss the folder say so, and a line names it.
        const SizeCounted partly = SizeCounted::Partly;
        EXPECT_TRUE(report.contains(TDirFtpCalcDir::DataRow(QStringLiteral("folder"), 1, 2, 10, partly)))
            << report.join(u'\n').toStdString();
        EXPECT_TRUE(report.contains(TDirFtpCalcDir::DataRow(QStringLiteral("Total"), 1, 3, 10, partly)));
        EXPECT_TRUE(report.contains(TDirFtpCalcDir::DataRow(QStringLiteral("[Current]"), 0, 1, 0)));
        EXPECT_EQ(report.filter(QStringLiteral("/top/folder/sub/away")).size(), 1);
        EXPECT_EQ(failures, 1);
        EXPECT_FALSE(worker.Succeeded);
    }
    // One failure from each of the two listing modes.
    EXPECT_EQ(worker.Log->FailCount, 2u);
}

TEST_F(FtpCalcDirTest, LocalFailureBelowTheSelectionEndsTheWalkInsteadOfPassingOver)
{
    // Our own bound on a listing is no refusal by the server: nothing below
    // may be counted as if the folder had been looked into.
    for (const char* name : {"a", "b", "c"})
        server.MakeFile(QStringLiteral("top/folder/sub/deep/") + QLatin1String(name), "x");
    // With at most 2 entries per listing, the three files in deep overflow the bound. The walk
    // then throws instead of logging a failure, so FailCount stays 0 and Succeeded stays true.
    conn.MaxListingEntries = 2;
    TDirFtpCalcDir walker(worker, &conn, QStringLiteral("/top/folder"));
    QString error;
    try {
        walker.WalkList({QStringLiteral("/top/folder/sub")});
    } catch (const Exception& e) {
        error = e.Message();
    }
    EXPECT_EQ(error, QStringLiteral("一覧が大きすぎます"));
    EXPECT_EQ(worker.Log->FailCount, 0u);
    EXPECT_TRUE(worker.Succeeded);
}

TEST_F(FtpCalcDirTest, MissingSourceOrUnlistableSelectionEndsTheWalk)
{
    QString error;
    // The name differs from one.bin only in case, and the server treats it as missing; a missing
    // selection ends the walk instead of being passed over.
    Walk({QStringLiteral("/top/ONE.bin")}, &error);
    EXPECT_EQ(error, QStringLiteral("ファイルが存在しません(/top/ONE.bin)"));

    TFtpEx other;
    server.Configure(other);
    other.Connect();
    // A starting folder that does not exist makes the constructor itself throw.
    EXPECT_THROW(TDirFtpCalcDir(worker, &other, QStringLiteral("/nowhere")), Exception);
}

TEST_F(FtpCalcDirTest, CancelledWalkWritesNoReport)
{
    // With the cancel event set before the walk, it stops at once. Walk still calls WriteReport,
    // so the absence of Total lines in the log shows that a cancelled walk writes no report.
    worker.CancelEvent.Set();
    QString error;
    Walk({QStringLiteral("/top/folder")}, &error);
    EXPECT_EQ(error, QStringLiteral("中止"));
    for (const QString& line : log.Lines()) EXPECT_FALSE(line.contains(QLatin1String("Total")));
}

TEST_F(FtpCalcDirTest, ReportGoesToTheOperationLog)
{
    Walk({QStringLiteral("/top/one.bin")});
    const QString logged = log.Lines().join(u'\n');
    // Lines are compared trimmed, so padding does not have to match between the report and the
    // log.
    EXPECT_TRUE(logged.contains(TDirFtpCalcDir::HeaderLine().trimmed()));
    EXPECT_TRUE(logged.contains(Row(QStringLiteral("Total"), 1, 0, 100).trimmed()));
}

} // namespace
