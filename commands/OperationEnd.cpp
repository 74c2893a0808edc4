/*
 * Ends a local worker's operation or item when a step fails: it marks the worker failed and writes
 * failed items and the abort line to its log, logs listings that failed and folders taken back,
 * and posts the end notification that makes the main window refresh its panes.
 */
#include "commands/OperationEnd.h"

#include "commands/DirSearch.h"
#include "commands/FileOperationThread.h"
#include "commands/HeldDestination.h"
#include "foundation/AppEvents.h"
#include "foundation/Log.h"
#include "platform/Exception.h"

#include <QCoreApplication>
#include <cerrno>

void FailOperation(TFileOperationThread& worker, std::exception_ptr error)
{
    // errno is read before anything else runs, because the logging below may change it; it words
    // the message for an exception of unknown kind.
    const int lastError = errno;
    worker.Succeeded = false;
    if (!worker.Log)
        return;
    try {
        // Rethrowing the stored exception lets the catch clauses sort it by type.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        worker.Log->FailException(e);
    } catch (...) {
        worker.Log->Fail(QStringLiteral("予期せぬエラー 推測エラー内容「") + OsError(lastError).Message()
                         + QStringLiteral("」"));
    }
    // The abort line comes after the fail line, closing the log scope.
    worker.Log->Abort();
}

EndNotification EndNotification::FromContext(const OperationContext& context)
{
    return EndNotification{context.OwnerWindow, context.NotifyMessage};
}

void EndNotification::Post(quintptr panes, bool force) const
{
    if (!Window)
        return;
    // The event carries force as 1 or 0.
    QCoreApplication::postEvent(Window, new appevent::AppEvent(Message, panes, force ? 1 : 0));
}

void LogListFailure(TLog1* log, const QString& folder, const std::exception& e)
{
    if (!log)
        return;
    log->BeginItem(QStringLiteral("List"), folder);
    log->FailException(e);
}

bool PassOverUnlistedFolder(TFileOperationThread& worker, const QString& folder, const std::exception& e)
{
    LogListFailure(worker.Log.get(), folder, e);
    worker.Succeeded = false;
    // Always true: every unlisted folder is passed over and the walk goes on.
    return true;
}

bool PassOverRefusedListedPath(TFileOperationThread& worker, const QString& path, const std::exception& e)
{
    // Any other kind of exception gives false and nothing is logged.
    return dynamic_cast<const RefusedListedPath*>(&e) && PassOverUnlistedFolder(worker, path, e);
}

void LogTakenBack(TLog1* log, const QString& folder)
{
    if (!log || folder.isEmpty())
        return;
    log->BeginItem(QStringLiteral("DelDir"), folder);
    log->Success();
}

void ListOrTakeBack(bool listed, TLog1* log, HeldDestination& destination, const std::function<void()>& list)
{
    try {
        list();
    } catch (const std::exception& e) {
        // A selected folder that was gone when opened goes to OnUnlisted, so its destination
        // folder is kept as for a folder below.
        if (listed && !dirsearch::GoneAtOpening(e))
            LogTakenBack(log, destination.Leave({}, HeldDestination::IfMade::RemoveEmpty));
        // The error passes on after the take-back, so the walk still ends with it.
        throw;
    }
}

void FailItem(TFileOperationThread& worker, const std::exception& e)
{
    worker.Succeeded = false;
    if (worker.Log)
        worker.Log->FailException(e);
}

void FailItem(TFileOperationThread& worker, const QString& why)
{
    worker.Succeeded = false;
    if (worker.Log)
        worker.Log->Fail(why);
}

void FailDeclinedItem(TFileOperationThread& worker, const DeclinedError& e) { FailItem(worker, e); }

bool RunStep(TFileOperationThread& worker, const std::function<bool()>& step)
{
    try {
        // Only DeclinedError is caught here; any other exception ends the walk.
        return step();
    } catch (const DeclinedError& e) {
        FailDeclinedItem(worker, e);
        return false;
    }
}
