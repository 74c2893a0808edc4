#include "commands/FileDelete.h"

#include "commands/FileCopy.h"
#include "commands/OperationQueue.h"
#include "foundation/AppLogs.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "platform/OpenFolder.h"

#include <optional>

TFileDelete::TFileDelete(const QStringList& sources, const FindCriteria* criteria, const DeleteOptions* options,
                         int lastAnswer, bool recycle)
    : TWalkOperationThread(recycle ? QStringLiteral("DelDustBox") : QStringLiteral("Del"), CurrentOperationContext()), Sources(sources),
      LastAnswer(lastAnswer), Criteria(criteria ? *criteria : DefaultOperationCriteria),
      Options(options ? *options : DefaultDeleteOptions), notify_(EndNotification::FromContext(Context()))
{
}

TFileDelete::~TFileDelete()
{
    TerminateAndWait();
}

void TFileDelete::Execute()
{
    RunWalk(notify_, 1, [this] {
        QString name;
        GetOperationName(name);
        TDirDelete walker(this, name != QLatin1String("Del"));
        try {
            walker.WalkList(Sources);
        } catch (...) {
            walker.PutBackModes();
            throw;
        }
    });
}

TDirDelete::TDirDelete(TFileDelete* thread, bool recycle) : Recycle(recycle), Thread(thread), Filters(thread->Criteria)
{
    Delimiter = u'/';
    Thread->AddTotalSize(1);
    WriteOptionLine(FindCriteria::ToText(&Thread->Criteria), DeleteOptions::ToText(&Thread->Options));
}

TDirDelete::~TDirDelete()
{
    Thread->AddDoneSize(1);
}

void TDirDelete::OnFile(const platform::FindData& find, const QString& path)
{
    Thread->CheckStop(msg::AbortAll);
    if (!Kept.Passes(Filters.FilePasses(find.Name), path))
        return;
    // A file the read-only answer keeps keeps its folder, as a filter's does.
    Kept.Done(*Thread, path, [&] {
        return Thread->DeleteFile(find, path, Recycle, Thread->Options.ConfrictMode, Thread->LastAnswer, Here());
    });
}

bool TDirDelete::OnEnterDir(const platform::FindData& find, const QString& path)
{
    Thread->CheckStop(msg::AbortAll);
    if (!Kept.Passes(Filters.DirPasses(find.Name), path))
        return false;
    // With nothing to leave behind, a folder goes to the trash whole: one
    // entry there, restored as the folder it was.
    if (Recycle && !Filters.Filtered() && !Thread->Options.NoDelEmptyDir) {
        Kept.Done(*Thread, path,
                  [&] { return Thread->TrashDir(find, path, Thread->Options.ConfrictMode, Thread->LastAnswer, Here()); });
        return false;
    }
    bool cleared = false;
    if (!Kept.Done(*Thread, path, [&] {
            return Thread->OpenReadOnlyFolder(find, path, Thread->Options.ConfrictMode, Thread->LastAnswer, Here(),
                                              &cleared);
        }))
        return false;
    if ((find.Attributes & platform::FILE_ATTRIBUTE_READONLY) && !find.IsSymLink())
        Unlocked.Push(find, path, cleared);
    Thread->AddTotalSize(1);
    return true;
}

void TDirDelete::OnLeaveDir(const platform::FindData& find, const QString& path)
{
    Thread->CheckStop(msg::AbortAll);
    const auto remove = [&](const platform::FindData& now, bool pushed) {
        // In the trash it keeps the mode it had.
        std::optional<platform::HeldFolderMode> held;
        if (pushed && Recycle)
            held.emplace(Here(), path, find.Looked);
        if (!Thread->DeleteDir(now, path, Recycle, Thread->Options.ConfrictMode, Thread->LastAnswer, Here()))
            return false;
        if (held)
            UnlockedFolders::PutBack(*Thread, *held, path, find.Mode & 07777);
        return true;
    };
    Unlocked.LeaveEmptied(*Thread, path, Here(), find, Thread->Options.NoDelEmptyDir, Kept, remove);
    Thread->AddDoneSize(1);
}

void TDirDelete::PutBackModes()
{
    Unlocked.PutBackAll(*Thread);
}

bool TDirDelete::OnUnlisted(const QString& path, const std::exception& e)
{
    // Never removed: what is inside was not seen.
    Kept.Mark(path);
    return PassOverUnlistedFolder(*Thread, path, e);
}
