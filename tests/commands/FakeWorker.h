#pragma once
// Test doubles for the operation queue: a worker that runs until released or
// stopped, a log the tests read back, and questions answered by the test.
#include "commands/LocalFileSteps.h"
#include "commands/OperationQueue.h"
#include "foundation/AppLogs.h"
#include "foundation/Log.h"
#include "tests/foundation/LogTestUtil.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>

// Runs Execute() until Release is set or a stop request arrives. A worker that
// was stopped ends with Succeeded false and the scope's abort line.
class FakeWorker : public TLocalFileOperationThread {
public:
    explicit FakeWorker(const QString& name = QStringLiteral("Fake"), std::atomic<int>* deleted = nullptr)
        : TLocalFileOperationThread(name, CurrentOperationContext()), deleted_(deleted)
    {
    }
    ~FakeWorker() override
    {
        TerminateAndWait();
        if (deleted_)
            ++*deleted_;
    }

    platform::Event Release{true, false};
    std::atomic<bool> Ran{false};
    std::atomic<bool> IgnoreCancel{false}; // finish only when released
    bool FailAtEnd = false;
    std::function<void(FakeWorker&)> Body; // runs on the worker thread before the wait

protected:
    void Execute() override
    {
        BeginOperation();
        Ran = true;
        if (Body)
            Body(*this);
        while (!Release.Wait(5)) {
            if (IsCancelled() && !IgnoreCancel) {
                Succeeded = false;
                Log->Abort();
                break;
            }
        }
        if (FailAtEnd)
            Succeeded = false;
        EndOperation();
    }

private:
    std::atomic<int>* deleted_;
};

// Lets every fake worker still queued run to its end; the queue has deleted
// the others already.
inline void ReleaseQueuedFakes()
{
    for (const auto& t : GetCommandState().OperationQueue)
        if (auto* fake = dynamic_cast<FakeWorker*>(t.get()))
            fake->Release.Set();
}

// Spins the event loop until pred holds or timeoutMs passes.
inline bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Questions answered by the test's functions; installed for one test.
class ScriptedQuestions : public UserQuestions {
public:
    ScriptedQuestions() { previous_ = SetQuestions(this); }
    ~ScriptedQuestions() override { SetQuestions(previous_); }

    std::function<ThreadAddAnswer()> ThreadAdd;
    std::function<int(const ThreadProgressWatch&)> Progress;
    std::function<int(CopyConflictQuestion&)> Conflict;
    std::function<int(const QString&, const platform::Event*)> ReadOnly;
    int ThreadAddCount = 0;
    int ConflictCount = 0;

    ThreadAddAnswer AskThreadAdd() override
    {
        ++ThreadAddCount;
        return ThreadAdd ? ThreadAdd() : ThreadAddAnswer{};
    }
    int ShowThreadProgress(const ThreadProgressWatch& w) override { return Progress ? Progress(w) : mr::Cancel; }
    int AskCopyConflict(CopyConflictQuestion& q) override
    {
        ++ConflictCount;
        return Conflict ? Conflict(q) : mr::Cancel;
    }
    int AskDeleteReadOnly(const QString& name, const platform::Event* cancel) override
    {
        return ReadOnly ? ReadOnly(name, cancel) : mr::Cancel;
    }
    // The move's question before a read-only folder goes whole: asked of
    // ReadOnly too, the name marked "move: ".
    int AskMoveReadOnly(const QString& name, const platform::Event* cancel) override
    {
        return ReadOnly ? ReadOnly(QStringLiteral("move: ") + name, cancel) : mr::Cancel;
    }

private:
    UserQuestions* previous_;
};
