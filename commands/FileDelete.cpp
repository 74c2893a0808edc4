#include "commands/FileDelete.h"

#include "commands/FileCopy.h"
#include "commands/OperationQueue.h"
#include "foundation/AppLogs.h"
#include "foundation/Log.h"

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
        walker.WalkList(Sources);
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
    CheckWorkerCancel(*Thread);
    if (!Kept.Passes(Filters.FilePasses(find.Name), path))
        return;
    Thread->DeleteFile(find, path, Recycle, Thread->Options.ConfrictMode, Thread->LastAnswer);
}

bool TDirDelete::OnEnterDir(const platform::FindData& find, const QString& path)
{
    CheckWorkerCancel(*Thread);
    if (!Kept.Passes(Filters.DirPasses(find.Name), path))
        return false;
    Thread->AddTotalSize(1);
    return true;
}

void TDirDelete::OnLeaveDir(const platform::FindData& find, const QString& path)
{
    CheckWorkerCancel(*Thread);
    if (!Thread->Options.NoDelEmptyDir && !Kept.TakeIfKept(path))
        Thread->DeleteDir(find, path, Recycle, Thread->Options.ConfrictMode, Thread->LastAnswer);
    Thread->AddDoneSize(1);
}
