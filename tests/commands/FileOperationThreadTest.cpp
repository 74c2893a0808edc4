/*
 * Tests for the file operation worker base, driven through FakeWorker, cover its first progress,
 * the start and end lines it logs, thrown exceptions, the copy progress callback and the questions
 * a worker posts. SetUp clears the command state, the captured log and the ScriptedQuestions
 * member are built per test, and workers start through StartNow or RunOperationThread. WaitUntil
 * spins the event loop on the test's thread, which plays the GUI thread, so posted questions reach
 * the test's lambdas there. Later tests check that only one question is open at a time and that a
 * stop ends a question's wait without it ever being shown.
 */
#include "commands/OperationQueue.h"
#include "platform/Exception.h"
#include "tests/commands/FakeWorker.h"
#include "tests/foundation/TestApp.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

class FileOperationThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApp();
        // Clearing the state here keeps a queue left by an earlier test from reaching this one;
        // TearDown clears it again so workers queued here are gone first.
        ResetCommandState();
    }
    void TearDown() override { ResetCommandState(); }

    // Built before questions and destroyed after them, so every line a test's workers log lands in
    // this capture.
    CapturedLog log;
    ScriptedQuestions questions;
};

// An unstarted worker reports its name, the waiting status text, zero ticks and zero sizes, with
// Succeeded still true.
TEST_F(FileOperationThreadTest, NewWorkerWaitsWithTheInitialProgress)
{
    FakeWorker w("Copy");
    OperationProgress p;
    w.GetProgress(p);
    EXPECT_EQ(p.OperationName, "Copy");
    EXPECT_EQ(p.StatusText, QStringLiteral("処理待ち..."));
    EXPECT_EQ(p.StartTick, 0u);
    EXPECT_EQ(p.ItemStartTick, 0u);
    EXPECT_EQ(p.DoneSize + p.TotalSize + p.ItemDoneSize + p.ItemTotalSize, 0u);
    EXPECT_TRUE(w.Succeeded);
    // The state value for a worker that was never started or stopped.
    EXPECT_EQ(GetOperationThreadState(&w), 0);
    EXPECT_EQ(w.WaitIfStarted(), 0); // never started: returns at once
}

TEST_F(FileOperationThreadTest, WorkerDeletedBeforeItsStartLogsOnlyTheEndLine)
{
    {
        FakeWorker w("Copy");
        // Stop before any start sets CancelledBeforeStart and moves the state to 2 without running
        // Execute.
        w.Stop();
        EXPECT_TRUE(w.CancelledBeforeStart);
        EXPECT_EQ(GetOperationThreadState(&w), 2);
    }
    // Read after the scope closes, because the destructor writes the end line; no start line
    // appears since the worker never began.
    EXPECT_EQ(log.Lines(), QStringList({QStringLiteral("Copy 終了")}));
}

TEST_F(FileOperationThreadTest, StartedWorkerLogsStartAndEndWithItsFailures)
{
    {
        FakeWorker w("Delete");
        // The item's failure is counted, so the end line carries "fail:1" after the item's begin
        // and fail lines.
        w.Body = [](FakeWorker& self) {
            self.Log->BeginItem("DelFile", "a.txt");
            self.Log->Fail("x");
        };
        w.StartNow();
        OperationProgress p;
        w.GetProgress(p);
        EXPECT_NE(p.StartTick, 0u);
        // Without Release the wait loop in Execute would keep going and WaitUntil would time out.
        w.Release.Set();
        EXPECT_TRUE(WaitUntil([&] { return w.IsFinished(); }));
    }
    EXPECT_EQ(log.Lines(), QStringList({QStringLiteral("Delete 開始"), QStringLiteral("DelFile: a.txt ...."),
                                        QStringLiteral("DelFile: a.txt .... 失敗: x"),
                                        QStringLiteral("Delete 終了 fail:1")}));
}

TEST_F(FileOperationThreadTest, ExceptionLeavingExecuteFailsTheOperation)
{
    FakeWorker w("Copy");
    // The exception leaves Execute through Body; the test expects Succeeded false and the start
    // line extended with the failure text.
    w.Body = [](FakeWorker&) { throw Exception("boom"); };
    w.StartNow();
    EXPECT_TRUE(WaitUntil([&] { return w.IsFinished(); }));
    EXPECT_FALSE(w.Succeeded);
    EXPECT_TRUE(log.Lines().contains(QStringLiteral("Copy 開始 失敗: boom")));
}

TEST_F(FileOperationThreadTest, ProgressRoutineRecordsTheItemAndCancelsOnceStopped)
{
    FakeWorker w("Copy");
    w.StartNow();
    // Five billion bytes does not fit in 32 bits, so the checks below show the item sizes keep the
    // full 64-bit value.
    const std::int64_t big = 5'000'000'000LL;
    EXPECT_EQ(TFileOperationThread::CopyProgressRoutine(big, 4096, big, 4096, 1, 0, 3, 4, &w),
              platform::PROGRESS_CONTINUE);
    OperationProgress p;
    w.GetProgress(p);
    EXPECT_EQ(p.ItemTotalSize, 5'000'000'000ULL);
    EXPECT_EQ(p.ItemDoneSize, 4096u);
    // Once stopped, the same routine answers PROGRESS_CANCEL, which makes the copy that called it
    // give up.
    w.Stop();
    EXPECT_EQ(TFileOperationThread::CopyProgressRoutine(big, 8192, big, 8192, 1, 0, 3, 4, &w),
              platform::PROGRESS_CANCEL);
}

TEST_F(FileOperationThreadTest, ProgressSettersAndStatusStamp)
{
    FakeWorker w("Copy");
    // Totals: 10 then +5 gives 15; done: 3 then +4 gives 7.
    w.SetTotalSize(10);
    w.AddTotalSize(5);
    w.SetDoneSize(3);
    w.AddDoneSize(4);
    w.SetStatusText("a.txt", false);
    OperationProgress p;
    w.GetProgress(p);
    EXPECT_EQ(p.TotalSize, 15u);
    EXPECT_EQ(p.DoneSize, 7u);
    EXPECT_EQ(p.StatusText, "a.txt");
    EXPECT_EQ(p.ItemStartTick, 0u);
    // Only the true flag stamps ItemStartTick; the earlier false call left it at 0.
    w.SetStatusText("b.txt", true);
    w.GetProgress(p);
    EXPECT_NE(p.ItemStartTick, 0u);
}

TEST_F(FileOperationThreadTest, ConflictQuestionRunsOnTheGuiThreadAndAnswersTheWorker)
{
    QThread* guiThread = QThread::currentThread();
    bool askedOnGui = false;
    // Runs on the thread that started the test; the fields it changes (mode 1 to 3, the new name)
    // must come back in the worker's reply along with the result.
    questions.Conflict = [&](CopyConflictQuestion& q) {
        askedOnGui = QThread::currentThread() == guiThread;
        EXPECT_EQ(q.Source.Name, "a.txt");
        EXPECT_EQ(q.Dest.Size, 3u);
        EXPECT_EQ(q.NewName, "a.txt");
        EXPECT_EQ(q.ConfrictMode, 1);
        q.ConfrictMode = 3;
        q.NewName = "b.txt";
        return mr::YesToAll;
    };
    FakeWorker w;
    CopyConflictReply reply;
    w.Body = [&reply](FakeWorker& self) {
        CopyConflictAsk ask;
        ask.Source.Name = "a.txt";
        ask.Dest.Size = 3;
        ask.NewName = "a.txt";
        ask.ConfrictMode = 1;
        reply = self.AskCopyConflict(ask);
        // Setting Release from Body ends Execute's wait loop right after the reply arrives.
        self.Release.Set();
    };
    w.StartNow();
    // ASSERT stops the test before reply is read if the worker might still be writing it.
    ASSERT_TRUE(WaitUntil([&] { return w.IsFinished(); }));
    EXPECT_TRUE(askedOnGui);
    EXPECT_EQ(reply.Result, mr::YesToAll);
    EXPECT_EQ(reply.ConfrictMode, 3);
    EXPECT_EQ(reply.NewName, "b.txt");
}

TEST_F(FileOperationThreadTest, RenameAnswerWithAPathInsteadOfANameFailsTheQuestion)
{
    questions.Conflict = [](CopyConflictQuestion& q) {
        q.ConfrictMode = 3;
        q.NewName = "../outside.txt";
        return mr::Yes;
    };
    FakeWorker w;
    // Body never sets Release, so the worker can finish only because the refused answer itself
    // ends the operation.
    w.Body = [](FakeWorker& self) { self.AskCopyConflict({}); };
    w.StartNow();
    ASSERT_TRUE(WaitUntil([&] { return w.IsFinished(); }));
    EXPECT_FALSE(w.Succeeded);
}

TEST_F(FileOperationThreadTest, StopWhileTheConflictQuestionIsOpenClosesItAndTheWorkerEnds)
{
    // The question stays open until the worker's stop request, as the real
    // dialog does; the stop comes from the queue while it is open.
    questions.Conflict = [](CopyConflictQuestion& q) {
        // The stop comes 50 ms later through the queue; the lambda then spins until the question's
        // Cancel event is set, standing in for a dialog that closes on it.
        QTimer::singleShot(50, [] { StopOperationThreadAt(0); });
        EXPECT_TRUE(WaitUntil([&] { return q.Cancel->IsSet(); }));
        return mr::Cancel;
    };
    auto worker = std::make_unique<FakeWorker>();
    FakeWorker* w = worker.get();
    std::atomic<int> answer{-1};
    w->Body = [&answer](FakeWorker& self) { answer = self.AskCopyConflict({}).Result; };
    // The queue takes ownership, so the raw pointer is kept only to watch the worker finish.
    RunOperationThread(std::move(worker), false);
    ASSERT_TRUE(WaitUntil([&] { return w->IsFinished(); }));
    EXPECT_EQ(answer, mr::Cancel);
    EXPECT_EQ(questions.ConflictCount, 1);
    // The test expects the queue pump to report 1 after the stopped worker has ended.
    EXPECT_EQ(PumpOperationThreads(), 1);
}

TEST_F(FileOperationThreadTest, GuiThreadDeletingAWorkerWhoseQuestionWaitsDoesNotHang)
{
    std::atomic<bool> asking{false};
    int answer = -1;
    auto w = std::make_unique<FakeWorker>();
    w->Body = [&](FakeWorker& self) {
        asking = true;
        answer = self.AskCopyConflict({}).Result;
    };
    // The GUI thread now spins without processing events, so the posted question cannot be
    // delivered.
    w->StartNow();
    // Hold the GUI thread (no events) until the question has been posted.
    while (!asking)
        std::this_thread::yield();
    // Gives the worker time to post its question after setting asking.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The destructor stops and waits on this same thread; the test expects it to return with a
    // Cancel answer instead of waiting for a question no loop can show.
    w.reset(); // stops and waits on the GUI thread
    EXPECT_EQ(answer, mr::Cancel);
    EXPECT_EQ(questions.ConflictCount, 0); // a stopped worker is never shown a question
}

TEST_F(FileOperationThreadTest, ReadOnlyQuestionPassesTheNameAndTheAnswer)
{
    QString asked;
    questions.ReadOnly = [&](const QString& name, const platform::Event* cancel) {
        asked = name;
        // A cancel event is always passed, so the answering side can close when the worker stops.
        EXPECT_NE(cancel, nullptr);
        return mr::No;
    };
    FakeWorker w;
    int answer = -1;
    w.Body = [&answer](FakeWorker& self) {
        answer = self.AskDeleteReadOnly("ro.txt");
        self.Release.Set();
    };
    w.StartNow();
    ASSERT_TRUE(WaitUntil([&] { return w.IsFinished(); }));
    EXPECT_EQ(asked, "ro.txt");
    EXPECT_EQ(answer, mr::No);
}

enum class Asks { Conflict, DeleteReadOnly, MoveReadOnly };

// Asks who's question of the kind; the answer.
int AskAs(OperationAsker& asker, Asks kind, const QString& who)
{
    // The same find data serves as source and destination, so a conflict reaches ScriptedQuestions
    // with who as q.Source.Name.
    platform::FindData find;
    find.Name = who;
    switch (kind) {
    case Asks::Conflict:
        return asker.AskCopyConflict({find, find, who, 0}).Result;
    case Asks::DeleteReadOnly:
        return asker.AskDeleteReadOnly(who);
    case Asks::MoveReadOnly:
        return asker.AskMoveReadOnly(who);
    }
    // Reached only for a value outside the three kinds.
    return -1;
}

// Two operations each asking: the first's question stays open, its loop
// running as a dialog's does, while the second operation asks. The second
// question is shown only once the first is answered, and each answer goes
// to its own operation.
TEST_F(FileOperationThreadTest, AQuestionThatComesWhileAnotherIsOpenIsShownOnceThatOneIsAnswered)
{
    struct Case {
        const char* name;
        bool firstOnGuiThread; // an operation that runs there, as the encoder's
        Asks first;
        Asks second;
    };
    // Each case pairs two question kinds; the last runs the first question from the GUI thread
    // itself.
    const Case cases[] = {
        {"two conflicts", false, Asks::Conflict, Asks::Conflict},
        {"a read-only deletion, then a conflict", false, Asks::DeleteReadOnly, Asks::Conflict},
        {"a conflict, then a read-only move", false, Asks::Conflict, Asks::MoveReadOnly},
        {"a conflict on the GUI thread, then a worker's read-only deletion", true, Asks::Conflict,
         Asks::DeleteReadOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWorker second("Second");
        std::atomic<bool> secondAsking{false};
        std::atomic<int> secondAnswer{-1};
        second.Body = [&](FakeWorker& self) {
            secondAsking = true;
            secondAnswer = AskAs(self, c.second, "second");
            self.Release.Set();
        };
        QStringList shown;
        int open = 0;
        int mostOpen = 0;
        // Counts questions open at once; for "first" it starts the second worker, waits until it
        // asks, then spins 200 ms, so a second question shown inside the first would raise
        // mostOpen to 2. Yes versus YesToAll tells which answer reached which operation.
        auto answer = [&](const QString& who) {
            mostOpen = std::max(mostOpen, ++open);
            shown << who;
            if (who == "first") {
                second.StartNow();
                EXPECT_TRUE(WaitUntil([&] { return secondAsking.load(); }));
                WaitUntil([] { return false; }, 200);
            }
            --open;
            return who == "first" ? mr::Yes : mr::YesToAll;
        };
        questions.Conflict = [&](CopyConflictQuestion& q) { return answer(q.Source.Name); };
        questions.ReadOnly = [&](const QString& name, const platform::Event*) {
            // The move question arrives prefixed "move: "; mid(6) strips those six characters so
            // every kind reports the plain who.
            return answer(name.startsWith("move: ") ? name.mid(6) : name);
        };

        int firstAnswer = -1;
        if (c.firstOnGuiThread) {
            // Asks directly on this thread, so the first question's event loop runs inside the
            // test itself.
            QuestionsAsker asker;
            firstAnswer = AskAs(asker, c.first, "first");
        } else {
            FakeWorker first("First");
            first.Body = [&](FakeWorker& self) {
                firstAnswer = AskAs(self, c.first, "first");
                self.Release.Set();
            };
            first.StartNow();
            ASSERT_TRUE(WaitUntil([&] { return first.IsFinished(); }));
        }
        // The second worker can finish only after its question is shown, which must wait until the
        // first answer.
        ASSERT_TRUE(WaitUntil([&] { return second.IsFinished(); }));
        EXPECT_EQ(shown, QStringList({"first", "second"}));
        EXPECT_EQ(mostOpen, 1);
        EXPECT_EQ(firstAnswer, mr::Yes);
        EXPECT_EQ(secondAnswer, mr::YesToAll);
    }
}

// The operation whose question waits behind another's is stopped: its wait
// ends at once, while the other question is still open, and its question is
// never shown, then or later.
TEST_F(FileOperationThreadTest, AStopEndsTheWaitOfAQuestionBehindAnotherAndItIsNeverShown)
{
    FakeWorker second("Second");
    std::atomic<bool> secondAsking{false};
    std::atomic<int> secondAnswer{-1};
    // Body never sets Release, so this worker ends only through the stop, leaving Succeeded false.
    second.Body = [&](FakeWorker& self) {
        secondAsking = true;
        secondAnswer = self.AskCopyConflict({}).Result;
    };
    QStringList shown;
    questions.Conflict = [&](CopyConflictQuestion& q) {
        shown << q.NewName;
        // The first question carries NewName "first"; the second worker's empty ask has an empty
        // NewName.
        if (q.NewName == "first") {
            second.StartNow();
            EXPECT_TRUE(WaitUntil([&] { return secondAsking.load(); }));
            WaitUntil([] { return false; }, 100);
            // Stopped while the first question is still open; finishing within 1000 ms shows its
            // wait ended without needing the first answer.
            second.Stop();
            EXPECT_TRUE(WaitUntil([&] { return second.IsFinished(); }, 1000));
        }
        return mr::Yes;
    };
    FakeWorker first("First");
    std::atomic<int> firstAnswer{-1};
    first.Body = [&](FakeWorker& self) {
        firstAnswer = self.AskCopyConflict({{}, {}, "first", 0}).Result;
        self.Release.Set();
    };
    first.StartNow();
    ASSERT_TRUE(WaitUntil([&] { return first.IsFinished(); }));
    // Extra time in which a late showing of the stopped worker's question would still be added to
    // shown.
    WaitUntil([] { return false; }, 100);
    EXPECT_EQ(firstAnswer, mr::Yes);
    EXPECT_EQ(secondAnswer, mr::Cancel);
    EXPECT_FALSE(second.Succeeded);
    EXPECT_EQ(shown, QStringList{"first"});
}

TEST_F(FileOperationThreadTest, ExceptionInAGuiCallReachesTheWorker)
{
    FakeWorker w;
    w.Body = [](FakeWorker& self) {
        // Synchronize runs the lambda on the GUI thread; its exception comes back to the worker,
        // which fails and logs the message last.
        self.Synchronize([] { throw Exception("gui failed"); });
    };
    w.StartNow();
    ASSERT_TRUE(WaitUntil([&] { return w.IsFinished(); }));
    EXPECT_FALSE(w.Succeeded);
    EXPECT_TRUE(log.Lines().last().contains("gui failed"));
}

} // namespace
