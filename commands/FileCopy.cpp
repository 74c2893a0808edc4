/*
 * Copies local files and folders for TFileCopy on its worker thread. TDirCopy walks the source and
 * destination side by side. OnEnterDir makes or holds each destination folder through Dest, OnFile
 * hands files to the batched Copies helper when it can and copies them at once otherwise, and
 * OnLeaveDir sets a folder's times once its pending copies end. Pending copies are finished before
 * every folder change, unlisted folder and immediate copy, so the log keeps the walk's order.
 * Sources inside the post action's folder may be taken by rename, and that folder is removed after
 * the walk, whether it failed or not.
 */
#include "commands/FileCopy.h"

#include "commands/DirSearch.h"
#include "commands/MissingFolders.h"
#include "commands/OperationEnd.h"
#include "commands/OperationQueue.h"
#include "foundation/AppLogs.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/FindFile.h"
#include "platform/PathParts.h"

namespace {

const QString DelDirSilent = QStringLiteral("DelDirSilent");

// Exists as a folder, following links.
bool FolderExists(const QString& path)
{
    // A missing or unreadable path gives INVALID_FILE_ATTRIBUTES and counts as no folder.
    const std::uint32_t attr = platform::GetFileAttributes(path);
    return attr != platform::INVALID_FILE_ATTRIBUTES && (attr & platform::FILE_ATTRIBUTE_DIRECTORY);
}

CopyOptions CopyOptionsWithMode(int confrictMode)
{
    CopyOptions o = DefaultCopyOptions;
    // In this mode empty folders are always made, whatever the defaults say.
    o.NoMakeEmptyDir = false;
    o.ConfrictMode = confrictMode;
    return o;
}

} // namespace

void WriteOptionLine(const QString& criteria, const QString& options)
{
    if (TLog* log = OperationLog())
        log->Info(criteria + QStringLiteral(", ") + options);
}

void MakeChosenFolder(TLocalFileOperationThread& worker, const QString& chosen, const QString& source,
                      const QString& destination, const std::function<void()>& beforeMaking)
{
    bool first = true;
    // first makes beforeMaking run once, ahead of the first folder actually made. It does not run
    // at all when every folder already exists.
    MakeMissingChosenFolder(chosen, source, destination, FolderExists, [&](const QString& templateFolder, const QString& path) {
        if (first && beforeMaking)
            beforeMaking();
        first = false;
        try {
            worker.MakeDirLike(templateFolder, path);
            return true;
        } catch (const Exception& e) {
            // A folder that cannot be made is logged as a failed item and reported as false,
            // instead of letting the exception leave.
            FailItem(worker, e);
            return false;
        }
    });
}

HeldDestination::MakeFolder MakeLikeSource(TLocalFileOperationThread& worker, const platform::FindData& sourceFind,
                                           const QString& source, const QString& destination)
{
    // The worker is captured by reference and must outlive the maker. The find data and paths are
    // copied, so the maker does not depend on the caller's arguments.
    return [&worker, sourceFind, source, destination](const HeldDestination::Parent& parent,
                                                      platform::FolderTaken& taken) {
        return worker.MakeDirLikeIn(parent, sourceFind, source, destination, taken);
    };
}

const platform::OpenFolder& HeldForStep(TLocalFileOperationThread& worker, HeldDestination& dest,
                                        const QString& item, const QString& name, const QString& destination)
{
    try {
        return dest.Held(destination);
    } catch (const Exception&) {
        // Opens the log item before rethrowing, so the failure to hold the destination is logged
        // under this item and name.
        worker.Log->BeginItem(item, name);
        throw;
    }
}

// --- TFileCopy ---------------------------------------------------------------

TFileCopy::TFileCopy(const QStringList& sources, const QStringList& dests, const FindCriteria* criteria,
                     const CopyOptions* options, int lastAnswer)
    : TWalkOperationThread(QStringLiteral("Copy"), CurrentOperationContext()), Sources(sources), Dests(dests), LastAnswer(lastAnswer),
      Criteria(criteria ? *criteria : DefaultOperationCriteria), Options(options ? *options : DefaultCopyOptions),
      notify_(EndNotification::FromContext(Context()))
{
}

TFileCopy::TFileCopy(const QStringList& sources, const QStringList& dests, int confrictMode, int lastAnswer,
                     const QString& postAction, const QString& postActionDir)
    : TWalkOperationThread(QStringLiteral("Copy"), CurrentOperationContext()), Sources(sources), Dests(dests), PostAction(postAction),
      PostActionDir(postActionDir), LastAnswer(lastAnswer), Criteria(DefaultOperationCriteria),
      Options(CopyOptionsWithMode(confrictMode)), notify_(EndNotification::FromContext(Context()))
{
}

TFileCopy::~TFileCopy()
{
    TerminateAndWait();
}

bool TFileCopy::TakesSource(const QString& source) const
{
    // True only for a source inside the folder that the silent delete removes afterwards, so such
    // a source need not be left in place.
    return PostAction == DelDirSilent && !PostActionDir.isEmpty() && platform::IsBelow(source, PostActionDir);
}

void TFileCopy::RunPostAction()
{
    if (PostAction == DelDirSilent)
        DeleteTreeSilently(PostActionDir);
}

void TFileCopy::Execute()
{
    RunWalk(notify_, 2, [this] {
        try {
            TDirCopy walker(this);
            try {
                walker.WalkList(Sources, Dests);
            } catch (...) {
                // The files handed to the helpers before come first; a
                // failure among them is the one to report.
                walker.FinishCopies();
                throw;
            }
        } catch (...) {
            // The temporary folder goes after a failure too; the walk's error
            // is the one to report.
            try {
                RunPostAction();
            } catch (...) {
            }
            throw;
        }
        // On success the temporary folder goes only after the walker's scope has ended, and its
        // errors here are not swallowed.
        RunPostAction();
    });
}

// --- TDirCopy ----------------------------------------------------------------

TDirCopy::TDirCopy(TFileCopy* thread)
    : Thread(thread), Filters(thread->Criteria),
      Copies(*thread, [thread](const platform::FindData& find, const QString& source, const QString& destination,
                               const platform::OpenFolder* sourceIn, const platform::OpenFolder* destinationIn) {
          // CopyFile takes the destination by reference and may change it. The copy keeps the
          // callback's argument untouched.
          QString d = destination;
          thread->CopyFile(find, source, d, thread->Options.ConfrictMode, thread->LastAnswer,
                           thread->TakesSource(source), sourceIn, destinationIn);
      })
{
    // A source another program removes meanwhile fails alone, named.
    NameGone = true;
    // The walk itself counts as one unit of progress, marked done in the destructor.
    Thread->AddTotalSize(1);
    WriteOptionLine(FindCriteria::ToText(&Thread->Criteria), CopyOptions::ToText(&Thread->Options));
}

TDirCopy::~TDirCopy()
{
    Thread->AddDoneSize(1);
}

void TDirCopy::OnFile(const platform::FindData& find, QString& source, QString& destination)
{
    Thread->CheckStop(msg::AbortAll);
    if (!Filters.FilePasses(find.Name))
        return;
    // With NoMakeEmptyDir the destination folder is made only when a file that passes the filter
    // goes into it. Pending copies are finished before any folder is made.
    if (Thread->Options.NoMakeEmptyDir)
        Dest.Prepare(destination, [this] { Copies.Finish(); }, [&](const QString& chosen) {
            MakeChosenFolder(*Thread, chosen, source, destination, [this] { Copies.Finish(); });
        });
    const bool takeSource = Thread->TakesSource(source);
    const platform::OpenFolder* to = Dest.HeldOrNull(destination);
    // A file is batched only when its source stays, its destination folder is held and the batch
    // accepts it. Otherwise the pending batch ends first, so this copy comes after it.
    if (!takeSource && to && Copies.TryAdd(find, source, destination, *to, Dest.InFreshFolder(destination), Here()))
        return;
    Copies.Finish();
    RunStep(*Thread, [&] {
        // A destination folder that cannot be held throws here, already logged against this file.
        const platform::OpenFolder& in = HeldForStep(*Thread, Dest, QStringLiteral("CopyFile"), find.Name, destination);
        Thread->CopyFile(find, source, destination, Thread->Options.ConfrictMode, Thread->LastAnswer, takeSource,
                         takeSource ? nullptr : Here(), &in);
        return true;
    });
}

bool TDirCopy::OnEnterDir(const platform::FindData& find, QString& source, QString& destination)
{
    Thread->CheckStop(msg::AbortAll);
    if (!Filters.DirPasses(find.Name))
        return false;
    // Pending files are finished before the walk moves into another folder.
    Copies.Finish();
    // An entry gone since its listing is reported through PassOverUnlistedFolder and is never
    // entered.
    if (find.Gone) {
        PassOverUnlistedFolder(*Thread, source, platform::GoneEntryError(source));
        return false;
    }
    // Nothing can collide inside a folder that is not there yet: a folder of
    // a temporary extraction moves into place whole where the file systems
    // allow (one rename in place of a walk that writes every file again).
    if (Thread->TakesSource(source) && Here()) {
        if (const platform::OpenFolder* to = Dest.HeldOrNull(destination)) {
            try {
                // Renames by name within the held folders without replacing anything. Success is
                // logged as the folder made, and the folder is not walked.
                platform::RenameNoReplaceFrom(*Here(), platform::LastPart(source), *to,
                                              platform::LastPart(destination));
                Thread->Log->BeginItem(QStringLiteral("MakeDir"), destination);
                Thread->Log->Success();
                return false;
            } catch (const OsError&) {
                // Another file system, or the name is taken: walk it.
            }
        }
    }
    // A folder declined at its making (not the one made or looked at) is
    // not entered: nothing goes through it, and the rest goes on.
    if (!Dest.Enter(destination, MakeLikeSource(*Thread, find, source, destination), !Thread->Options.NoMakeEmptyDir))
        return false;
    // One progress unit per entered folder, marked done in OnLeaveDir.
    Thread->AddTotalSize(1);
    return true;
}

void TDirCopy::OnLeaveDir(const platform::FindData& find, QString& source)
{
    Thread->CheckStop(msg::AbortAll);
    // Its files are written before the folder gets its times.
    Copies.Finish();
    // Dest.Leave is told whether this folder is the one OnUnlisted recorded, and whatever it gives
    // back is logged.
    LogTakenBack(Thread->Log.get(),
                 Dest.Leave([&](const platform::OpenFolder& folder) { Thread->KeepFolderTimes(find, folder); },
                            LeavesUnlisted(Unlisted, source)));
    Thread->AddDoneSize(1);
}

void TDirCopy::FindFirstInDir(const QString& folder, TSearchRecWin& rec)
{
    // The listing runs inside ListOrTakeBack, which is told whether the folder is a listed path
    // and is given the log and Dest.
    ListOrTakeBack(IsListedPath(folder), Thread->Log.get(), Dest,
                   [&] { TDirSearchWinToWin::FindFirstInDir(folder, rec); });
}

bool TDirCopy::OnUnlisted(const QString& source, const std::exception& e)
{
    // Its files already written are settled first, for the log's order.
    Copies.Finish();
    // Recorded for OnLeaveDir, which follows for a passed-over folder as it does for an empty one.
    Unlisted = source;
    return PassOverUnlistedFolder(*Thread, source, e);
}
