#pragma once
// The common ending of a local worker's thread body: how a failure closes
// the operation's log scope, and the notification that tells the main
// window which panes to refresh.
#include "commands/FileOperationThread.h"
#include "commands/OperationContext.h"

#include <QEvent>
#include <QString>
#include <QtGlobal>
#include <exception>
#include <functional>

class DeclinedError;
class HeldDestination;
class QObject;

// Marks the operation failed (Succeeded false) and closes its log scope: the
// current item gets " 失敗" with the exception's message, then the scope's
// abort line ("<operation> 中止"). An exception of no known kind is written
// as "予期せぬエラー 推測エラー内容「<system message of errno>」".
void FailOperation(TFileOperationThread& worker, std::exception_ptr error);

// A folder below a walked one that could not be listed: a failed "List"
// item naming it, with the listing's error (nothing without a log).
void LogListFailure(TLog1* log, const QString& folder, const std::exception& e);
// The local walkers' OnUnlisted: logs the folder as LogListFailure does on
// the worker's log and marks the operation failed; true, so the walk passes
// the folder over and goes on.
bool PassOverUnlistedFolder(TFileOperationThread& worker, const QString& folder, const std::exception& e);
// The OnUnlisted of a walker that passes nothing else over there: a listed
// path the walk declines as written (RefusedListedPath) fails as
// PassOverUnlistedFolder says, and true; false for any other error.
bool PassOverRefusedListedPath(TFileOperationThread& worker, const QString& path, const std::exception& e);

// A folder the walk made and took away again, empty (HeldDestination::Leave
// returned its path): an item "DelDir" naming it, 成功, after the one that
// made it; nothing for an empty path or without a log.
void LogTakenBack(TLog1* log, const QString& folder);
// Runs list, a local pair walk's listing of a folder; where it throws for a
// selected folder (listed), which ends the walk unless it goes to the
// walker's OnUnlisted (a folder gone by its opening, dirsearch::GoneAtOpening,
// does, and is left there as one below), the folder destination made for it
// is left and taken back while empty, as for one below, and log says so
// (LogTakenBack); the error then passes on and names the folder as the
// walk's failure.
void ListOrTakeBack(bool listed, TLog1* log, HeldDestination& destination, const std::function<void()>& list);

// The worker's current item fails with e alone and the operation is marked
// failed, for a walk that goes on.
void FailItem(TFileOperationThread& worker, const std::exception& e);
// The same for a failure the program words itself ("失敗: " + why).
void FailItem(TFileOperationThread& worker, const QString& why);
// A step the program itself declined (DeclinedError: an entry that is no
// longer the one listed, a source that changed while it was copied or
// moved, a special file): FailItem.
void FailDeclinedItem(TFileOperationThread& worker, const DeclinedError& e);
// Runs one step of a walk that goes on past what the program declines: true
// when step returned true. A DeclinedError fails the worker's current item
// alone (FailDeclinedItem) and gives false; anything else step throws
// passes through and ends the walk.
bool RunStep(TFileOperationThread& worker, const std::function<bool()>& step);

// Where a worker reports its end: taken from its context when it is built,
// posted from the worker thread when it ends.
struct EndNotification {
    QObject* Window = nullptr;
    QEvent::Type Message = QEvent::None;

    static EndNotification FromContext(const OperationContext& context);
    // Posts appevent::AppEvent(Message, panes, force) to Window; nothing
    // without a window. panes: bit 0 the active pane, bit 1 the other; a
    // forced refresh lists the pane again even while entries are selected.
    void Post(quintptr panes, bool force = false) const;
};
