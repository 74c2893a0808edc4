#include "commands/OperationQueue.h"

#include "commands/LocalCopies.h"
#include "foundation/AppLogs.h"
#include "foundation/ModalResult.h"
#include "foundation/SessionEnd.h"
#include "foundation/UserQuestions.h"
#include "platform/Exception.h"

namespace {

CommandState& State()
{
    static CommandState state;
    return state;
}

// Clears the pump flag however the pump ends.
class PumpGuard {
public:
    explicit PumpGuard(CommandState& st) : st_(st) { st_.Pumping = true; }
    ~PumpGuard() { st_.Pumping = false; }

private:
    CommandState& st_;
};

int IndexOf(const TFileOperationThread* thread)
{
    const auto& q = State().OperationQueue;
    for (size_t i = 0; i < q.size(); ++i) {
        if (q[i].get() == thread)
            return static_cast<int>(i);
    }
    return -1;
}

bool RunSynchronously(std::unique_ptr<TFileOperationThread> thread)
{
    TFileOperationThread* t = thread.get();
    t->StartNow();
    ThreadProgressWatch watch;
    watch.State = [t] { return GetOperationThreadState(t); };
    watch.Stop = [t] { t->Stop(); };
    const int result = Questions().ShowThreadProgress(watch);
    if (result != mr::Ok)
        throw Exception(QStringLiteral("中止しました。")); // the thread is deleted (stopped, waited for) on the way out
    const bool succeeded = t->Succeeded;
    thread.reset();
    return succeeded;
}

// Once the session ends nothing not yet begun begins, also one asked for
// while the question of where to queue it stood (the session's end closes
// it as cancelled): it is dropped here, and the log says so.
bool DroppedAtSessionEnd(const TFileOperationThread& thread)
{
    if (!SessionEnding())
        return false;
    QString name;
    thread.GetOperationName(name);
    if (TLog* log = OperationLog())
        log->Info(QStringLiteral("%1 開始しません(セッションの終了中)").arg(name));
    return true;
}

} // namespace

CommandState::~CommandState()
{
    DeleteAllThreads();
}

void CommandState::DeleteAllThreads()
{
    while (!OperationQueue.empty()) {
        // Take them out first: a wait below processes events, and the thread
        // list must not see threads that are half deleted.
        std::vector<std::unique_ptr<TFileOperationThread>> doomed;
        doomed.swap(OperationQueue);
        // Ask all to stop at once, so they wind down together.
        for (auto& t : doomed)
            t->Stop();
        for (auto& t : doomed)
            t.reset();
    }
}

CommandState& GetCommandState()
{
    return State();
}

OperationContext CurrentOperationContext()
{
    const CommandState& st = State();
    return OperationContext{st.OwnerWindow, st.NotifyMessage, OperationLog(), ResultLog(), st.ElevatedOperationMode};
}

void ResetCommandState()
{
    CommandState& st = State();
    st.DeleteAllThreads();
    st.OwnerWindow = nullptr;
    st.NotifyMessage = appevent::FromWmApp(0);
    st.LiveCommandCount = 0;
    st.ElevatedOperationMode = false;
    st.Pumping = false;
    ForgetLocalCopies();
}

bool RunOperationThread(std::unique_ptr<TFileOperationThread> thread, bool sync)
{
    if (DroppedAtSessionEnd(*thread))
        return false;
    if (sync)
        return RunSynchronously(std::move(thread));

    CommandState& st = State();
    int index = -1;
    if (!st.OperationQueue.empty()) {
        const ThreadAddAnswer answer = Questions().AskThreadAdd();
        if (DroppedAtSessionEnd(*thread))
            return false;
        // The window answers with the thread it showed; find where that
        // thread is now (the main window's pump may have moved it meanwhile).
        if (answer.ModalResult == mr::Ok && answer.Mode == ThreadAddQueue && answer.SelectedThreadId != 0)
            index = FindOperationThreadIndex(answer.SelectedThreadId);
    }
    st.OperationQueue.reserve(st.OperationQueue.size() + 1);
    if (index >= 0 && index < static_cast<int>(st.OperationQueue.size())) {
        TFileOperationThread* last = st.OperationQueue[static_cast<size_t>(index)].get();
        while (last->ChainNext)
            last = last->ChainNext;
        last->ChainNext = thread.get();
        thread->ChainPrev = last;
    }
    st.OperationQueue.push_back(std::move(thread));
    PumpOperationThreads();
    return true;
}

int PumpOperationThreads()
{
    CommandState& st = State();
    if (st.Pumping)
        return 0;
    PumpGuard guard(st);
    auto& q = st.OperationQueue;

    int removed = 0;
    for (size_t i = 0; i < q.size();) {
        TFileOperationThread* t = q[i].get();
        const bool gone = t->Started ? t->IsFinished() : t->CancelledBeforeStart;
        if (!gone) {
            ++i;
            continue;
        }
        if (t->ChainPrev)
            t->ChainPrev->ChainNext = t->ChainNext;
        if (t->ChainNext)
            t->ChainNext->ChainPrev = t->ChainPrev;
        t->ChainPrev = nullptr;
        t->ChainNext = nullptr;
        std::unique_ptr<TFileOperationThread> owned = std::move(q[i]);
        q.erase(q.begin() + static_cast<std::ptrdiff_t>(i));
        ++removed;
        owned.reset(); // ended or never started: no wait
    }

    for (size_t i = 0; i < q.size(); ++i) {
        TFileOperationThread* t = q[i].get();
        if (!t->Started && !t->CancelledBeforeStart && !t->ChainPrev)
            t->StartNow();
    }
    return removed;
}

int GetOperationThreadState(const TFileOperationThread* thread)
{
    if (thread->Started)
        return thread->IsFinished() ? ThreadEnded : ThreadRunning;
    return thread->CancelledBeforeStart ? ThreadEnded : ThreadWaiting;
}

void StopOperationThreadAt(int index)
{
    auto& q = State().OperationQueue;
    if (index < 0 || index >= static_cast<int>(q.size()))
        throw Exception(QStringLiteral("リストのインデックスが範囲を超えています (%1)").arg(index));
    q[static_cast<size_t>(index)]->Stop();
}

int FindOperationThreadIndex(std::uint32_t threadId)
{
    const auto& q = State().OperationQueue;
    for (size_t i = 0; i < q.size(); ++i) {
        if (q[i]->ThreadID() == threadId)
            return static_cast<int>(i);
    }
    return -1;
}

int GetOperationThreadCount()
{
    return static_cast<int>(State().OperationQueue.size());
}

void ListOperationThreads(std::vector<OperationThreadInfo>& list)
{
    for (const auto& head : State().OperationQueue) {
        if (head->ChainPrev)
            continue;
        int depth = 0;
        for (TFileOperationThread* t = head.get(); t; t = t->ChainNext, ++depth) {
            OperationThreadInfo info;
            info.Index = IndexOf(t);
            info.QueueDepth = depth;
            info.ThreadID = t->ThreadID();
            t->GetProgress(info.Progress);
            list.push_back(std::move(info));
        }
    }
}
