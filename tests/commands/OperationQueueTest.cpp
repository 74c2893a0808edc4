/*
 * Tests the process-wide operation queue. RunOperationThread takes FakeWorkers either queued or
 * run synchronously, and the scripted ThreadAdd answer decides whether a new worker starts at once
 * or chains behind an existing one. PumpOperationThreads removes ended or stopped entries, relinks
 * the chain and starts successors. Each TCommand counts as a live command, and only the
 * destruction of the last one waits for running workers. The fixture resets the shared command
 * state before and after each test, and counts deletions in deleted.
 */
#include "commands/Command.h"
#include "commands/OperationQueue.h"
#include "platform/Exception.h"
#include "tests/commands/FakeWorker.h"
#include "tests/foundation/TestApp.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class OperationQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApp();
        // The queue and command state are global, so both are reset to keep one test from seeing
        // another's workers.
        ResetCommandState();
    }
    void TearDown() override
    {
        // Fakes still blocked on Release are let go first, so their threads can end before the
        // state is cleared.
        ReleaseQueuedFakes();
        ResetCommandState();
    }

    // A new fake worker, queued with the given thread-add answer.
    FakeWorker* Queue(const QString& name, const ThreadAddAnswer& answer = {})
    {
        // The lambda captures this call's answer, so each Queue call decides what the next
        // ThreadAdd question returns; an empty queue is never asked.
        questions.ThreadAdd = [answer] { return answer; };
        auto w = std::make_unique<FakeWorker>(name, &deleted);
        FakeWorker* raw = w.get();
        // false asks for a queued, asynchronous run. The queue takes ownership, and raw stays
        // usable only until the queue deletes the worker, which bumps deleted.
        EXPECT_TRUE(RunOperationThread(std::move(w), false));
        return raw;
    }
    // Ok with 1 and a live thread's ID is the one answer that chains the new worker behind that
    // thread.
    static ThreadAddAnswer Behind(const TFileOperationThread* t) { return {mr::Ok, 1, t->ThreadID()}; }

    // The queue as "name:depth" in list order.
    static QStringList Listing()
    {
        std::vector<OperationThreadInfo> list;
        ListOperationThreads(list);
        QStringList out;
        for (const auto& info : list)
            out << QStringLiteral("%1:%2@%3").arg(info.Progress.OperationName).arg(info.QueueDepth).arg(info.Index);
        return out;
    }

    static void End(FakeWorker* w)
    {
        // Release lets the fake's body return. The ASSERT fails the test but returns only from End
        // itself.
        w->Release.Set();
        ASSERT_TRUE(WaitUntil([w] { return w->IsFinished(); }));
    }

    ScriptedQuestions questions;
    std::atomic<int> deleted{0};
};

TEST_F(OperationQueueTest, EmptyQueueStartsAtOnceWithoutAsking)
{
    FakeWorker* a = Queue("A");
    EXPECT_EQ(questions.ThreadAddCount, 0);
    EXPECT_TRUE(a->Started);
    // A started worker reports state 1; the tests below show 0 for one still waiting and 2 for one
    // stopped.
    EXPECT_EQ(GetOperationThreadState(a), 1);
    EXPECT_EQ(GetOperationThreadCount(), 1);
}

TEST_F(OperationQueueTest, AnswersOtherThanQueueBehindStartAtOnce)
{
    FakeWorker* a = Queue("A");
    // Each of these answers lacks a live thread to queue behind, or does not ask to queue, so each
    // N starts with no predecessor.
    const ThreadAddAnswer answers[] = {
        {mr::Cancel, 1, a->ThreadID()}, // closed from the title bar
        {mr::Ok, 0, a->ThreadID()},     // "即実行"
        {mr::Ok, 1, 0},                 // queue behind, no row selected
        {mr::Ok, 1, 0xFFFFFFF0u},       // a thread that is gone by now
    };
    for (const auto& answer : answers) {
        FakeWorker* n = Queue("N", answer);
        EXPECT_TRUE(n->Started);
        EXPECT_EQ(n->ChainPrev, nullptr);
    }
    // One question for each N; A went into an empty queue unasked.
    EXPECT_EQ(questions.ThreadAddCount, 4);
}

TEST_F(OperationQueueTest, QueueingBehindMiddleOfChainLinksAtItsTail)
{
    FakeWorker* a = Queue("A");
    FakeWorker* x = Queue("X"); // an unrelated chain between the members
    FakeWorker* b = Queue("B", Behind(a));
    FakeWorker* c = Queue("C", Behind(b));
    // D asks to go behind B, but C already follows B, so D is linked after C, the tail of the
    // chain.
    FakeWorker* d = Queue("D", Behind(b));
    EXPECT_EQ(d->ChainPrev, c);
    EXPECT_EQ(c->ChainNext, d);
    EXPECT_TRUE(a->Started);
    EXPECT_TRUE(x->Started);
    EXPECT_FALSE(b->Started || c->Started || d->Started);
    EXPECT_EQ(GetOperationThreadState(d), 0);
    // Chain members are listed right after their head, ahead of X even though X was queued second;
    // the depth counts steps from the head.
    EXPECT_EQ(Listing(), QStringList({"A:0@0", "B:1@2", "C:2@3", "D:3@4", "X:0@1"}));
}

TEST_F(OperationQueueTest, StoppedWaitingThreadIsDroppedAndItsSuccessorWaitsForTheHead)
{
    FakeWorker* a = Queue("A");
    FakeWorker* b = Queue("B", Behind(a));
    FakeWorker* c = Queue("C", Behind(b));
    // B is stopped by the index found from its ID.
    StopOperationThreadAt(FindOperationThreadIndex(b->ThreadID()));
    EXPECT_EQ(GetOperationThreadState(b), 2);
    // The pump removes only B and deletes it. C is linked to A and keeps waiting, because A is
    // still running.
    EXPECT_EQ(PumpOperationThreads(), 1);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(c->ChainPrev, a);
    EXPECT_EQ(a->ChainNext, c);
    EXPECT_FALSE(c->Started);
    EXPECT_EQ(Listing(), QStringList({"A:0@0", "C:1@1"}));
}

TEST_F(OperationQueueTest, StoppedRunningHeadIsRemovedAndSuccessorStartsInTheSamePump)
{
    FakeWorker* a = Queue("A");
    FakeWorker* b = Queue("B", Behind(a));
    // Index 0 is A, the running head of the chain.
    StopOperationThreadAt(0);
    ASSERT_TRUE(WaitUntil([a] { return a->IsFinished(); }));
    EXPECT_FALSE(a->Succeeded);
    // The same pump removes A and starts B, which becomes a head with no predecessor.
    EXPECT_EQ(PumpOperationThreads(), 1);
    EXPECT_TRUE(b->Started);
    EXPECT_EQ(b->ChainPrev, nullptr);
    EXPECT_EQ(Listing(), QStringList({"B:0@0"}));
}

TEST_F(OperationQueueTest, RunningThreadIsNeverRemoved)
{
    Queue("A");
    // The pump returns how many entries it removed, and it removes none that are still running.
    EXPECT_EQ(PumpOperationThreads(), 0);
    EXPECT_EQ(GetOperationThreadCount(), 1);
}

TEST_F(OperationQueueTest, ThreadChainedBehindAnEndedOneStartsInTheRunCall)
{
    FakeWorker* a = Queue("A");
    End(a);
    // A has ended but is still listed. Queuing behind it removes A and starts D at once instead of
    // chaining it.
    FakeWorker* d = Queue("D", Behind(a)); // a is ended but not pumped yet
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(d->Started);
    EXPECT_EQ(Listing(), QStringList({"D:0@0"}));
}

TEST_F(OperationQueueTest, StopOutsideTheQueueThrowsAndChangesNothing)
{
    FakeWorker* a = Queue("A");
    // With one entry, both 1 and -1 are out of range; each throws and leaves A untouched.
    EXPECT_THROW(StopOperationThreadAt(1), Exception);
    EXPECT_THROW(StopOperationThreadAt(-1), Exception);
    EXPECT_FALSE(a->IsCancelled());
}

TEST_F(OperationQueueTest, ThreadIdentityFindsAThreadAfterThePumpMovedIt)
{
    FakeWorker* a = Queue("A");
    FakeWorker* b = Queue("B");
    // IDs stay fixed while indexes shift: B moves from index 1 to 0 once A is pumped out, and an
    // unknown ID yields -1.
    const std::uint32_t id = b->ThreadID();
    EXPECT_EQ(FindOperationThreadIndex(id), 1);
    End(a);
    PumpOperationThreads();
    EXPECT_EQ(FindOperationThreadIndex(id), 0);
    EXPECT_EQ(FindOperationThreadIndex(0xFFFFFFFFu), -1);
}

TEST_F(OperationQueueTest, SyncRunStartsAtOnceBesideABusyQueueAndIsNeverQueued)
{
    Queue("A");
    auto w = std::make_unique<FakeWorker>("S", &deleted);
    FakeWorker* s = w.get();
    s->FailAtEnd = true;
    int countDuringRun = -1;
    // The Progress question runs while S is in progress. The count shows S is not listed beside A,
    // and the handler ends S before answering Ok.
    questions.Progress = [&](const ThreadProgressWatch& watch) {
        countDuringRun = GetOperationThreadCount();
        EXPECT_EQ(watch.State(), 1);
        s->Release.Set();
        EXPECT_TRUE(WaitUntil([&] { return watch.State() == 2; }));
        return mr::Ok;
    };
    // true asks for a synchronous run. Its result is the worker's own outcome, false here because
    // of FailAtEnd.
    EXPECT_FALSE(RunOperationThread(std::move(w), true)); // the worker's own failure is the result
    EXPECT_EQ(countDuringRun, 1);
    EXPECT_EQ(deleted, 1);
    // A synchronous run is never queued, so ThreadAdd is not asked even though A is busy.
    EXPECT_EQ(questions.ThreadAddCount, 0);
}

TEST_F(OperationQueueTest, SyncRunStoppedFromTheWindowThrowsAfterDeletingTheThread)
{
    auto w = std::make_unique<FakeWorker>("S", &deleted);
    // Stopping from the window and returning Cancel makes the run delete the worker and then throw
    // the stop message.
    questions.Progress = [](const ThreadProgressWatch& watch) {
        watch.Stop();
        EXPECT_TRUE(WaitUntil([&] { return watch.State() == 2; }));
        return mr::Cancel;
    };
    try {
        RunOperationThread(std::move(w), true);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("中止しました。"));
    }
    EXPECT_EQ(deleted, 1);
}

TEST_F(OperationQueueTest, SyncRunWindowClosedWhileRunningStopsAndWaitsForTheThread)
{
    auto w = std::make_unique<FakeWorker>("S", &deleted);
    FakeWorker* s = w.get();
    // Cancel without a stop stands for the window being closed; the run must stop the worker and
    // wait for it before throwing.
    questions.Progress = [](const ThreadProgressWatch&) { return mr::Cancel; };
    EXPECT_THROW(RunOperationThread(std::move(w), true), Exception);
    EXPECT_EQ(deleted, 1); // the destructor waited: s ran and ended before it was freed
    (void)s;
}

TEST_F(OperationQueueTest, OnlyTheLastBackendWaitsForRunningWorkers)
{
    auto first = std::make_unique<TCommand>(nullptr, appevent::RefreshPanes);
    auto second = std::make_unique<TCommand>(nullptr, appevent::RefreshPanes);
    // Each constructed TCommand adds one to LiveCommandCount.
    EXPECT_EQ(GetCommandState().LiveCommandCount, 2);
    FakeWorker* a = Queue("A");
    FakeWorker* b = Queue("B", Behind(a));
    std::atomic<bool> bRan{false}; // b is gone by the time the test reads it
    b->Body = [&bRan](FakeWorker&) { bRan = true; };
    // A keeps running after a cancel until Release, so the final wait is really exercised.
    a->IgnoreCancel = true; // winds down slowly
    // Destroying one of two commands neither cancels nor removes the workers.
    first.reset();
    EXPECT_EQ(GetOperationThreadCount(), 2);
    EXPECT_FALSE(a->IsCancelled());

    // The delayed release frees A, so the blocking reset below can return.
    std::thread releaser([a] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        a->Release.Set();
    });
    second.reset(); // blocks until a has ended
    releaser.join();
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(GetOperationThreadCount(), 0);
    // B was still waiting behind A when the wait ended, so it was deleted without its body
    // running; that makes two deletions.
    EXPECT_FALSE(bRan);
}

TEST_F(OperationQueueTest, CommandStoresOwnerAndMessageLastOneWins)
{
    QObject w1, w2;
    // Each constructor writes the owner window and message into the shared state, so the later
    // command overwrites the earlier one.
    TCommand c1(&w1, appevent::FromWmApp(20));
    TCommand c2(&w2, appevent::FromWmApp(21));
    EXPECT_EQ(GetCommandState().OwnerWindow, &w2);
    EXPECT_EQ(GetCommandState().NotifyMessage, appevent::FromWmApp(21));
}

TEST(CommandTest, EveryOperationOfTheBaseRefusesAsNotSupported)
{
    ResetCommandState();
    TCommand c(nullptr, appevent::RefreshPanes);
    const QStringList l{"/tmp/a"};
    const std::vector<std::function<void()>> ops = {
        [&] { c.GetLocalCopy(true, "/tmp/a"); },
        [&] { c.Copy(false, l, l, nullptr, nullptr, 2); },
        [&] { c.Move(false, l, l, nullptr, nullptr, 2); },
        [&] { c.Delete(false, l, nullptr, nullptr, 2); },
        [&] { c.DeleteToRecycleBin(false, l, nullptr, nullptr, 2); },
        [&] { c.MakeDir("/tmp/a", false); },
        [&] { c.MakeFile("/tmp/a"); },
        [&] { c.Modify("/tmp", nullptr); },
        [&] { c.ModifyAll(false, l); },
        [&] { c.MakeShortCut(l, l, {}); },
        [&] { c.RenameVolumeLabel("/"); },
        [&] { c.CalcDir(false, l); },
        [&] { c.Search(false, l, nullptr); },
        [&] { c.Hash(false, l); },
    };
    // A fixed count makes a change to the list of operations noticeable.
    ASSERT_EQ(ops.size(), 14u);
    for (size_t i = 0; i < ops.size(); ++i) {
        try {
            ops[i]();
            ADD_FAILURE() << "operation " << i << " did not throw";
        } catch (const Exception& e) {
            // Each base operation must throw Exception with the same message; a missing throw is
            // reported by its index.
            EXPECT_EQ(e.Message(), QStringLiteral("未サポートです")) << "operation " << i;
        }
    }
}

} // namespace
