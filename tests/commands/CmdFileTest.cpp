// The local backend end to end: operations reach the queue, show their
// progress in the thread list, report their end to the main window and can
// be stopped from the list.
#include "commands/CmdFile.h"
#include "foundation/OperationOptions.h"
#include "WorkerFixture.h"
#include "foundation/ModalResult.h"
#include "foundation/SessionEnd.h"

#include <QDir>
#include <QScopeGuard>

using namespace tree;

namespace {

// Tests TCmdFile, which sends copy, move and delete workers to the operation queue or runs them
// synchronously, and checks what they leave on disk, in the log and on the test window. SetUp
// scripts the progress question so that a synchronous run blocks until the thread's watch reports
// state 2 and then answers Ok. Asynchronous tests call a command and then DrainQueue, which pumps
// threads until none remain and then delivers posted events, so that the refresh records and log
// lines exist before anything is asserted. Several tests act from inside a scripted question while
// the worker is blocked waiting for its answer: they list threads, queue a second operation, stop
// a thread or end the session.
class CmdFileTest : public WorkerTest {
protected:
    void SetUp() override
    {
        WorkerTest::SetUp();
        // The command is built after the base setup and is given the fixture's window, whose Panes
        // record holds one refresh entry per finished operation.
        cmd = std::make_unique<TCmdFile>(&window, appevent::RefreshPanes);
        // The synchronous runner's window: waits for the thread, then OK.
        questions.Progress = [](const ThreadProgressWatch& watch) {
            // The result of WaitUntil is ignored, so the window answers Ok even if the 60000 limit
            // passes before the watch reaches state 2.
            WaitUntil([&] { return watch.State() == 2; }, 60000);
            return mr::Ok;
        };
    }
    void TearDown() override
    {
        // The command goes first, while the window it was given still exists.
        cmd.reset();
        WorkerTest::TearDown();
    }
    // Pumps the queue until it is empty.
    void DrainQueue()
    {
        ASSERT_TRUE(WaitUntil([] {
            // Each poll pumps the threads so that finished ones leave the queue and the next
            // queued one can start; the assertion fails if the count has not reached zero within
            // 60000.
            PumpOperationThreads();
            return GetOperationThreadCount() == 0;
        }, 60000));
        // Events the workers posted are delivered only here, so the checks on window.Panes that
        // follow can see them.
        QCoreApplication::sendPostedEvents();
    }

    std::unique_ptr<TCmdFile> cmd;
};

} // namespace

TEST_F(CmdFileTest, LocalCopyIsThePathItself)
{
    // The local backend returns the path unchanged whatever the first flag is, and keeps the space
    // in the name.
    EXPECT_EQ(cmd->GetLocalCopy(true, "/a/b c"), "/a/b c");
    EXPECT_EQ(cmd->GetLocalCopy(false, "/a/b c"), "/a/b c");
}

TEST_F(CmdFileTest, TreeIsCopiedMovedAndDeletedThroughTheQueue)
{
    Dir(P("S"));
    File(P("S/a"), "a");
    Dir(P("S/sub"));
    File(P("S/sub/b"), "b");

    // The first argument is false, so Copy returns true once the operation is queued; DrainQueue
    // then waits for the copy itself.
    EXPECT_TRUE(cmd->Copy(false, {P("S")}, {P("C")}, nullptr, nullptr, mr::Cancel));
    DrainQueue();
    EXPECT_EQ(Read(P("C/sub/b")), "b");

    EXPECT_TRUE(cmd->Move(false, {P("C")}, {P("M")}, nullptr, nullptr, mr::Cancel));
    DrainQueue();
    EXPECT_FALSE(Exists(P("C")));
    EXPECT_EQ(Read(P("M/sub/b")), "b");

    EXPECT_TRUE(cmd->Delete(false, {P("M")}, nullptr, nullptr, mr::Cancel));
    DrainQueue();
    EXPECT_FALSE(Exists(P("M")));
    EXPECT_EQ(Read(P("S/a")), "a");

    // There is one refresh record per operation, in the order copy, move, delete, each with the
    // value the window recorded for it.
    EXPECT_EQ(window.Panes, std::vector<quintptr>({2, 3, 1}));
    for (const char* line : {"Copy 終了", "Move 終了", "Del 終了"})
        EXPECT_TRUE(Logged(line)) << line;
}

TEST_F(CmdFileTest, RecycleBinDeletionGoesToTheTrash)
{
    QTemporaryDir home;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    File(P("f"), "f");
    // The run is synchronous, so the file is already in the trash before the variable is restored
    // on the next line.
    EXPECT_TRUE(cmd->DeleteToRecycleBin(true, {P("f")}, nullptr, nullptr, mr::Cancel));
    qputenv("XDG_DATA_HOME", saved);
    EXPECT_FALSE(Exists(P("f")));
    EXPECT_EQ(Read(home.path() + "/Trash/files/f"), "f");
    EXPECT_TRUE(Logged("DelDustBox 終了"));
}

TEST_F(CmdFileTest, SynchronousRunReturnsTheWorkersSuccess)
{
    File(P("f"), "f");
    EXPECT_TRUE(cmd->Copy(true, {P("f")}, {P("g")}, nullptr, nullptr, mr::Cancel));
    EXPECT_EQ(Read(P("g")), "f");
    // A missing source makes the worker fail, and a synchronous Copy returns that failure; it
    // leaves no thread behind.
    EXPECT_FALSE(cmd->Copy(true, {P("missing")}, {P("h")}, nullptr, nullptr, mr::Cancel));
    EXPECT_EQ(GetOperationThreadCount(), 0);
}

TEST_F(CmdFileTest, ThreadListShowsTheRunningCopyWithItsProgress)
{
    File(P("a"), "new");
    Dir(P("D"));
    File(P("D/a"), "old");
    std::vector<OperationThreadInfo> seen;
    questions.Conflict = [&](CopyConflictQuestion& q) {
        // The list is taken while the worker is blocked in this question, so it holds exactly the
        // one running operation.
        ListOperationThreads(seen); // the worker waits on this question meanwhile
        // Mode 1 with Yes overwrites, which is why D/a ends up holding "new".
        q.ConfrictMode = 1;
        return mr::Yes;
    };
    EXPECT_TRUE(cmd->Copy(false, {P("a")}, {P("D/a")}, nullptr, nullptr, mr::Cancel));
    DrainQueue();

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Progress.OperationName, "Copy");
    EXPECT_EQ(seen[0].Progress.StatusText, "a");
    EXPECT_NE(seen[0].Progress.StartTick, 0u);
    EXPECT_EQ(seen[0].Progress.TotalSize, 1u); // the walk itself
    EXPECT_EQ(Read(P("D/a")), "new");
}

TEST_F(CmdFileTest, StopFromTheThreadListEndsThatOperationOnly)
{
    // A waits on a question; B is queued behind it.
    File(P("a"), "a");
    Dir(P("DA"));
    File(P("DA/a"), "old");
    File(P("b"), "b");
    bool queuedB = false;
    CopyOptions makeFolders;
    makeFolders.NoMakeEmptyDir = true;
    // Only the first conflict of A runs this branch: it queues B and then stops A. Every conflict
    // is answered with mode 0, so DA/a keeps "old".
    questions.Conflict = [&](CopyConflictQuestion& q) {
        if (!queuedB) {
            queuedB = true;
            // The thread-add answer picks choice 1 with A's thread id, taken from the first row of
            // the list, which places B behind A.
            questions.ThreadAdd = [] {
                std::vector<OperationThreadInfo> list;
                ListOperationThreads(list);
                return ThreadAddAnswer{mr::Ok, 1, list.at(0).ThreadID};
            };
            // DB does not exist yet, and a single file goes into a missing folder only with
            // NoMakeEmptyDir set.
            EXPECT_TRUE(cmd->Copy(false, {P("b")}, {P("DB/b")}, nullptr, &makeFolders, mr::Cancel));
            // The count is two because A is still running and B is waiting behind it.
            EXPECT_EQ(GetOperationThreadCount(), 2);
            StopOperationThreadAt(0); // the stop button on A's row
        }
        q.ConfrictMode = 0;
        return mr::Yes;
    };
    EXPECT_TRUE(cmd->Copy(false, {P("a"), P("b")}, {P("DA/a"), P("DA/b")}, nullptr, nullptr, mr::Cancel));
    DrainQueue();

    EXPECT_FALSE(Exists(P("DA/b"))); // A's remaining entries were not copied
    EXPECT_EQ(Read(P("DB/b")), "b"); // B ran after A ended
    const QStringList lines = log.Lines();
    EXPECT_EQ(lines.filter("Copy 中止").size(), 1);
    EXPECT_TRUE(lines.join('\n').contains("失敗: 以降全て中止"));
    // Both copies refresh the panes, including A, which was stopped.
    EXPECT_EQ(window.Panes, std::vector<quintptr>({2, 2}));
}

// The session ends (SIGTERM at a log-out) while the question where to queue
// a new operation stands, or before one is asked for: the window closes as
// cancelled and the main window stops the queue, and what was asked for
// never begins.
TEST_F(CmdFileTest, NothingAskedForBeginsOnceTheSessionEnds)
{
    // Each case sets which command is issued, whether the session ends while the thread-add window
    // is open or before the call, and the log line expected.
    struct Case {
        const char* name;
        bool copy; // else a delete
        bool windowOpen;
        const char* line;
    };
    const Case cases[] = {
        {"copy, the thread-add window open", true, true, "Copy 開始しません(セッションの終了中)"},
        {"delete, the thread-add window open", false, true, "Del 開始しません(セッションの終了中)"},
        {"copy, asked for after the end", true, false, "Copy 開始しません(セッションの終了中)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The guard clears the session-end state after each case, even when an ASSERT returns
        // early.
        const auto reset = qScopeGuard([] { ResetSessionEnd(); });
        QTemporaryDir caseDir;
        // Each case works in a fresh folder, so files from an earlier case cannot satisfy the
        // existence checks.
        root = caseDir.path();
        Dir(P("S"));
        for (int i = 0; i < 50; ++i)
            File(P("S/f%1").arg(i), "f");
        // A running operation, so the new one is asked about.
        ASSERT_TRUE(RunOperationThread(std::make_unique<FakeWorker>("Busy"), false));
        // The helper marks the session as ended, stops each listed thread and pumps the queue, as
        // the main window does.
        const auto endSession = [] {
            EndSession();
            for (int i = 0; i < GetOperationThreadCount(); ++i)
                StopOperationThreadAt(i);
            PumpOperationThreads();
        };
        // The open window ends the session and closes as cancelled.
        questions.ThreadAdd = [&] {
            endSession();
            return ThreadAddAnswer{mr::Cancel, 0, 0};
        };
        // In the third case the session ends before the command is called, so no thread-add
        // question may appear.
        if (!c.windowOpen)
            endSession();
        // The question count and the log position are taken before the call, so the checks below
        // see only this case.
        const int asked = questions.ThreadAddCount;
        const qsizetype from = log.Lines().size();
        if (c.copy)
            EXPECT_FALSE(cmd->Copy(false, {P("S")}, {P("C")}, nullptr, nullptr, mr::Cancel));
        else
            EXPECT_FALSE(cmd->Delete(false, {P("S")}, nullptr, nullptr, mr::YesToAll));
        // The question appears exactly once when the window is open, and never once the session
        // has already ended.
        EXPECT_EQ(questions.ThreadAddCount - asked, c.windowOpen ? 1 : 0);
        DrainQueue();
        EXPECT_FALSE(Exists(P("C")));
        for (int i = 0; i < 50; ++i)
            EXPECT_TRUE(Exists(P("S/f%1").arg(i))) << i;
        const QStringList lines = log.Lines().mid(from);
        EXPECT_TRUE(lines.contains(c.line)) << lines.join('\n').toStdString();
        // Neither start line may appear: the new operation must not begin.
        EXPECT_FALSE(lines.contains("Copy 開始") || lines.contains("Del 開始")) << lines.join('\n').toStdString();
    }
}

TEST_F(CmdFileTest, CopyFilesRemovesItsFolderWhenDoneOrStopped)
{
    // The case runs once letting the copy finish and once stopping it at the conflict on D/a.
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop);
        QTemporaryDir caseDir;
        root = caseDir.path();
        Dir(P("extract"));
        File(P("extract/a"), "a");
        File(P("extract/b"), "b");
        Dir(P("D"));
        File(P("D/a"), "old");
        // Mode 0 keeps D/a at "old". When stop is set, the stop comes at the first entry, so D/b
        // is never copied.
        questions.Conflict = [&](CopyConflictQuestion& q) {
            if (stop)
                StopOperationThreadAt(0);
            q.ConfrictMode = 0;
            return mr::Yes;
        };
        EXPECT_TRUE(TCmdFile::CopyFiles(false, {P("extract/a"), P("extract/b")}, {P("D/a"), P("D/b")}, 0,
                                        mr::Cancel, "DelDirSilent", P("extract")));
        DrainQueue();
        // The folder passed to CopyFiles is gone after a finished copy and after a stopped one
        // alike.
        EXPECT_FALSE(Exists(P("extract")));
        EXPECT_EQ(Read(P("D/a")), "old");
        EXPECT_EQ(Exists(P("D/b")), !stop);
    }
}
