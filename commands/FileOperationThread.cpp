#include "commands/FileOperationThread.h"

#include "commands/QuestionTurns.h"
#include "foundation/AppLogs.h"
#include "foundation/ModalResult.h"
#include "foundation/OperationOptions.h"
#include "foundation/PathUtil.h"
#include "foundation/UserQuestions.h"
#include "platform/Exception.h"
#include "platform/TickCount.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>
#include <mutex>
#include <optional>
#include <system_error>

namespace {

std::atomic<std::uint32_t> lastThreadId{0};

std::uint32_t NextThreadId()
{
    std::uint32_t id = ++lastThreadId;
    if (id == 0) // wrapped: 0 means "none" to the thread list
        id = ++lastThreadId;
    return id;
}

bool OnGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// One call handed from a worker to the GUI thread. Shared, because a worker
// that gives up leaves the posted call behind.
struct SyncCall {
    enum State { Queued, Running, Done, Abandoned };
    std::mutex mutex;
    State state = Queued;
    platform::Event done{true, false};
    std::function<void()> fn;
    const platform::Event* cancel = nullptr; // the worker's; alive while the call is Queued
    std::exception_ptr error;
};

} // namespace

TFileOperationThread::TFileOperationThread(const QString& operationName, const OperationContext& context)
    : context_(context), threadId_(NextThreadId())
{
    Progress.OperationName = operationName;
    Progress.StatusText = QStringLiteral("処理待ち...");
    Log = std::make_unique<TLog1>(operationName, context.Log);
}

TFileOperationThread::~TFileOperationThread()
{
    TerminateAndWait();
    // Log goes last with the members: its destructor writes the end line.
}

void TFileOperationThread::TerminateAndWait()
{
    Stop();
    CancelEvent.Set();
    WaitIfStarted();
}

void TFileOperationThread::StartNow()
{
    Started = true;
    Log->Start();
    {
        std::unique_lock lock(ProgressLock);
        Progress.StartTick = platform::GetTickCount();
    }
    try {
        thread_ = std::thread(&TFileOperationThread::Run, this);
    } catch (const std::system_error& e) {
        // Never runs: let the queue see it as ended so it is removed.
        Succeeded = false;
        finished_.Set();
        throw OsError(e.code().value(), Progress.OperationName);
    }
}

void TFileOperationThread::Stop()
{
    if (Started)
        CancelEvent.Set();
    else
        CancelledBeforeStart = true;
}

int TFileOperationThread::WaitIfStarted()
{
    if (!Started)
        return 0;
    if (!finished_.IsSet() && OnGuiThread()) {
        // Keep the GUI alive: the worker may be waiting for a call into it.
        while (!finished_.Wait(10))
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    if (thread_.joinable())
        thread_.join();
    return ReturnValue;
}

void TFileOperationThread::Run()
{
    try {
        Execute();
    } catch (const std::exception& e) {
        Succeeded = false;
        Log->FailException(e);
    } catch (...) {
        Succeeded = false;
        Log->Fail();
    }
    finished_.Set();
}

void TFileOperationThread::GetProgress(OperationProgress& out) const
{
    std::shared_lock lock(ProgressLock);
    out = Progress;
}

void TFileOperationThread::GetOperationName(QString& out) const
{
    std::unique_lock lock(ProgressLock);
    out = Progress.OperationName;
}

void TFileOperationThread::SetStatusText(const QString& text, bool stamp)
{
    std::unique_lock lock(ProgressLock);
    Progress.StatusText = text;
    if (stamp) {
        Progress.ItemStartTick = platform::GetTickCount();
        // A new item's bytes are not known yet; the last one's would show
        // beside its name (while its conflict question is up, say).
        Progress.ItemDoneSize = 0;
        Progress.ItemTotalSize = 0;
    }
}

void TFileOperationThread::LogWarning(const QString& path, const QString& text)
{
    if (text.isEmpty())
        return;
    if (TLog* log = OperationLog())
        log->Info(QStringLiteral("警告: ") + path + QStringLiteral(": ") + text);
}

void TFileOperationThread::SetDoneSize(std::uint64_t n)
{
    std::unique_lock lock(ProgressLock);
    Progress.DoneSize = n;
}

void TFileOperationThread::AddDoneSize(std::uint64_t n)
{
    std::unique_lock lock(ProgressLock);
    Progress.DoneSize += n;
}

void TFileOperationThread::SetTotalSize(std::uint64_t n)
{
    std::unique_lock lock(ProgressLock);
    Progress.TotalSize = n;
}

void TFileOperationThread::AddTotalSize(std::uint64_t n)
{
    std::unique_lock lock(ProgressLock);
    Progress.TotalSize += n;
}

std::uint32_t TFileOperationThread::CopyProgressRoutine(std::int64_t totalFileSize, std::int64_t totalBytesTransferred,
                                                        std::int64_t, std::int64_t, std::uint32_t, std::uint32_t, int,
                                                        int, void* data)
{
    auto* self = static_cast<TFileOperationThread*>(data);
    {
        std::unique_lock lock(self->ProgressLock);
        self->Progress.ItemDoneSize = static_cast<std::uint64_t>(totalBytesTransferred);
        self->Progress.ItemTotalSize = static_cast<std::uint64_t>(totalFileSize);
    }
    return self->IsCancelled() ? platform::PROGRESS_CANCEL : platform::PROGRESS_CONTINUE;
}

bool TFileOperationThread::Synchronize(const std::function<void()>& fn)
{
    return HandOver(fn, GuiCall::Plain);
}

bool TFileOperationThread::SynchronizeQuestion(const std::function<void()>& question)
{
    return HandOver(question, GuiCall::Question);
}

bool TFileOperationThread::HandOver(const std::function<void()>& fn, GuiCall kind)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || OnGuiThread()) {
        // No GUI thread to hand over to (a test without an application), or
        // already on it.
        std::optional<QuestionTurns::Hold> turn;
        if (app && kind == GuiCall::Question)
            turn.emplace();
        fn();
        return true;
    }
    if (IsCancelled())
        return false;

    auto call = std::make_shared<SyncCall>();
    call->fn = fn;
    call->cancel = &CancelEvent;
    auto run = [call] {
        {
            std::lock_guard lock(call->mutex);
            if (call->state != SyncCall::Queued)
                return; // the worker gave up
            if (call->cancel->IsSet()) {
                // Stopped meanwhile: never show it a question.
                call->state = SyncCall::Abandoned;
                call->done.Set();
                return;
            }
            call->state = SyncCall::Running;
        }
        try {
            call->fn();
        } catch (...) {
            // Exceptions never cross the event loop: the worker rethrows.
            call->error = std::current_exception();
        }
        {
            std::lock_guard lock(call->mutex);
            call->state = SyncCall::Done;
        }
        call->done.Set();
    };
    if (kind == GuiCall::Question)
        QMetaObject::invokeMethod(app, [run] { GetQuestionTurns().Ask(run); }, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(app, run, Qt::QueuedConnection);

    // A question waiting for its turn is still Queued: a stop gives it up.
    while (!call->done.Wait(20)) {
        if (!IsCancelled())
            continue;
        std::lock_guard lock(call->mutex);
        if (call->state == SyncCall::Queued) {
            call->state = SyncCall::Abandoned;
            return false;
        }
        // Running: the question sees CancelEvent and closes itself.
    }
    {
        std::lock_guard lock(call->mutex);
        if (call->state == SyncCall::Abandoned)
            return false;
    }
    if (call->error)
        std::rethrow_exception(call->error);
    return true;
}

CopyConflictReply TFileOperationThread::AskCopyConflict(const CopyConflictAsk& ask)
{
    CopyConflictQuestion q = ConflictQuestion(ask, &CancelEvent);
    int result = mr::Cancel;
    if (!SynchronizeQuestion([&] { result = Questions().AskCopyConflict(q); }))
        return CopyConflictReply{mr::Cancel, ask.ConfrictMode, ask.NewName};
    // The new name is joined to the destination folder: a path typed there
    // must not lead the entry anywhere else.
    if (result != mr::Cancel && q.ConfrictMode == ConfrictRename && !IsPlainName(q.NewName))
        throw Exception(QStringLiteral("ファイル名として使えない名前です: %1").arg(q.NewName));
    return CopyConflictReply{result, q.ConfrictMode, q.NewName};
}

int TFileOperationThread::AskDeleteReadOnly(const QString& name)
{
    int result = mr::Cancel;
    if (!SynchronizeQuestion([&] { result = Questions().AskDeleteReadOnly(name, &CancelEvent); }))
        return mr::Cancel;
    return result;
}

int TFileOperationThread::AskMoveReadOnly(const QString& name)
{
    int result = mr::Cancel;
    if (!SynchronizeQuestion([&] { result = Questions().AskMoveReadOnly(name, &CancelEvent); }))
        return mr::Cancel;
    return result;
}
