#include "commands/FileCopy.h"

#include "commands/DirSearch.h"
#include "commands/MissingFolders.h"
#include "commands/OperationQueue.h"
#include "foundation/AppLogs.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/FindFile.h"

namespace {

const QString DelDirSilent = QStringLiteral("DelDirSilent");

// Exists as a folder, following links.
bool FolderExists(const QString& path)
{
    const std::uint32_t attr = platform::GetFileAttributes(path);
    return attr != platform::INVALID_FILE_ATTRIBUTES && (attr & platform::FILE_ATTRIBUTE_DIRECTORY);
}

CopyOptions CopyOptionsWithMode(int confrictMode)
{
    CopyOptions o = DefaultCopyOptions;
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

void CheckWorkerCancel(const TFileOperationThread& worker)
{
    if (worker.IsCancelled())
        throw Exception(msg::AbortAll);
}

void MakeMissingDestinationFolders(TLocalFileOperationThread& worker, const QString& source, const QString& destination,
                                   const std::function<void()>& beforeMaking)
{
    bool first = true;
    MakeMissingFolders(source, destination, FolderExists, [&](const QString& s, const QString& d) {
        if (first && beforeMaking)
            beforeMaking();
        first = false;
        return MakeDestinationFolder(worker, s, d);
    });
}

bool MakeDestinationFolder(TLocalFileOperationThread& worker, const QString& templateFolder, const QString& path)
{
    try {
        worker.MakeDirLike(templateFolder, path);
        return true;
    } catch (const Exception& e) {
        worker.Log->FailException(e);
        worker.Succeeded = false;
        return false;
    }
}

void EnteredFolders::Leave(TLocalFileOperationThread& worker, const platform::FindData& sourceFind)
{
    if (stack_.empty())
        return;
    const QString destination = stack_.back();
    stack_.pop_back();
    // A filtered walk may never have made it.
    if (FolderExists(destination))
        worker.KeepFolderTimes(sourceFind, destination);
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
    return PostAction == DelDirSilent && !PostActionDir.isEmpty() &&
           source.startsWith(PostActionDir.endsWith(u'/') ? PostActionDir : PostActionDir + u'/');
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
        RunPostAction();
    });
}

// --- TDirCopy ----------------------------------------------------------------

TDirCopy::TDirCopy(TFileCopy* thread)
    : Thread(thread), Filters(thread->Criteria),
      Copies(*thread, [thread](const platform::FindData& find, const QString& source, const QString& destination,
                               const platform::OpenFolder* sourceIn) {
          QString d = destination;
          thread->CopyFile(find, source, d, thread->Options.ConfrictMode, thread->LastAnswer,
                           thread->TakesSource(source), sourceIn);
      })
{
    Thread->AddTotalSize(1);
    WriteOptionLine(FindCriteria::ToText(&Thread->Criteria), CopyOptions::ToText(&Thread->Options));
}

TDirCopy::~TDirCopy()
{
    Thread->AddDoneSize(1);
}

void TDirCopy::OnFile(const platform::FindData& find, QString& source, QString& destination)
{
    CheckWorkerCancel(*Thread);
    if (!Filters.FilePasses(find.Name))
        return;
    if (Thread->Options.NoMakeEmptyDir)
        MakeMissingDestinationFolders(*Thread, source, destination, [this] { Copies.Finish(); });
    const bool takeSource = Thread->TakesSource(source);
    if (!takeSource && Copies.TryAdd(find, source, destination, InFreshFolder(destination), Here()))
        return;
    Copies.Finish();
    RunStep(*Thread, [&] {
        Thread->CopyFile(find, source, destination, Thread->Options.ConfrictMode, Thread->LastAnswer, takeSource,
                         takeSource ? nullptr : Here());
        return true;
    });
}

bool TDirCopy::OnEnterDir(const platform::FindData& find, QString& source, QString& destination)
{
    CheckWorkerCancel(*Thread);
    if (!Filters.DirPasses(find.Name))
        return false;
    Copies.Finish();
    // Nothing can collide inside a folder that is not there yet: a folder of
    // a temporary extraction moves into place whole where the file systems
    // allow (one rename in place of a walk that writes every file again).
    if (Thread->TakesSource(source) && platform::GetFileAttributes(destination) == platform::INVALID_FILE_ATTRIBUTES) {
        try {
            platform::RenameNoReplace(source, destination);
            Thread->Log->BeginItem(QStringLiteral("MakeDir"), destination);
            Thread->Log->Success();
            return false;
        } catch (const OsError&) {
            // Another file system, or the name was taken meanwhile: walk it.
        }
    }
    bool fresh = false;
    if (!Thread->Options.NoMakeEmptyDir) {
        const bool absent = platform::GetFileAttributes(destination) == platform::INVALID_FILE_ATTRIBUTES;
        fresh = MakeDestinationFolder(*Thread, source, destination) && absent;
    }
    Fresh.push_back(fresh ? destination : QString());
    Thread->AddTotalSize(1);
    Entered.Enter(destination);
    return true;
}

bool TDirCopy::InFreshFolder(const QString& destination) const
{
    if (Fresh.empty() || Fresh.back().isEmpty())
        return false;
    const QString& folder = Fresh.back();
    return destination.size() > folder.size() + 1 && destination.startsWith(folder) &&
           destination[folder.size()] == u'/' && destination.indexOf(u'/', folder.size() + 1) < 0;
}

void TDirCopy::OnLeaveDir(const platform::FindData& find, QString&)
{
    CheckWorkerCancel(*Thread);
    // Its files are written before the folder gets its times.
    Copies.Finish();
    if (!Fresh.empty())
        Fresh.pop_back();
    Entered.Leave(*Thread, find);
    Thread->AddDoneSize(1);
}

bool TDirCopy::OnUnlisted(const QString& source, const std::exception& e)
{
    // Its files already written are settled first, for the log's order.
    Copies.Finish();
    return PassOverUnlistedFolder(*Thread, source, e);
}
