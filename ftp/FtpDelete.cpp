/*
 * Runs the remote delete on the worker thread. TFtpDelete starts one TDirFtpDelete walk from the
 * sources' parent folder, and the walk's callbacks decide for each entry. A file goes with DELE
 * once the name filters pass it. A folder is entered, and it is removed on leaving unless Kept
 * marks it as holding something left behind. The walk tells links apart (FtpFolderLinks::Checked),
 * so the checks on unvouched folders below can rely on the entry kind.
 */
#include "ftp/FtpDelete.h"

#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "ftp/FtpEx.h"
#include "platform/Exception.h"
#include "platform/PathParts.h"

TFtpDelete::TFtpDelete(TFtpEx* connection, const QStringList& sources, const FindCriteria* criteria,
                       const DeleteOptions* options, const OperationContext& context)
    : TFtpThread(connection, QStringLiteral("FtpDelete"), context), Sources(sources),
      Criteria(criteria ? *criteria : DefaultOperationCriteria), Options(options ? *options : DefaultDeleteOptions)
{
}

TFtpDelete::~TFtpDelete() { TerminateAndWait(); }

void TFtpDelete::Execute()
{
    RunFtpOperation(1, [this] {
        if (Sources.isEmpty()) return;
        TDirFtpDelete walker(this, Connection(), platform::ParentPath(Sources.first()));
        walker.WalkList(Sources);
    });
}

TDirFtpDelete::TDirFtpDelete(TFtpDelete* thread, TFtpEx* connection, const QString& folder)
    : TDirSearchFtp(*thread, connection, folder, FtpFolderLinks::Checked), Thread(thread), Filters(thread->Criteria)
{
    if (TLog* log = Thread->Context().Log)
        log->Info(FindCriteria::ToText(&Thread->Criteria) + QStringLiteral(", ") +
                  DeleteOptions::ToText(&Thread->Options));
}

void TDirFtpDelete::OnFile(const FtpWalkEntry& find, const QString& path)
{
    Thread->CheckStop<FtpStopped>(msg::Abort);
    Kept.Done(*Thread, path, [&] {
        // A false return, meaning the filters left the file, goes to Kept, which is how the
        // folders above it come to stay.
        if (!Filters.FilePasses(find.FileName)) return false;
        ftpsearch::CheckListedName(*Log, QStringLiteral("FtpDelete"), find);
        Log->BeginItem(QStringLiteral("FtpDelete"), find.FileName);
        Thread->SetStatusText(find.FileName, true);
        // A refused DELE throws out of the walk and ends the operation.
        Connection->DeleteEx(path);
        Log->Success(TFtpEx::ReplyMessage(Connection->LastCmdResult));
        return true;
    });
}

bool TDirFtpDelete::OnEnterDir(const FtpWalkEntry& find, const QString& path)
{
    Thread->CheckStop<FtpStopped>(msg::Abort);
    if (!Kept.Done(*Thread, path, [&] {
            if (!Filters.DirPasses(find.FileName)) return false;
            ftpsearch::CheckListedName(*Log, QStringLiteral("DeleteDirFtp"), find);
            return true;
        }))
        return false;
    // One that would go as a file if it were a link, and that the walk
    // would remove itself: no filter may leave anything in it, and folders
    // go. A server's DELE may take a folder whole.
    const bool removes = !Thread->Options.NoDelEmptyDir && !Filters.Filtered();
    // For example, with no filter set and NoDelEmptyDir off, a folder from a DOS listing is sent
    // DELE first. If it went, it was a link and is not walked. If it was refused, it is walked
    // like any folder.
    if (find.Kind() == FtpEntryKind::UnvouchedFolder && removes) return !RemovedAsLink(find, path);
    return true;
}

bool TDirFtpDelete::RemovedAsLink(const FtpWalkEntry& find, const QString& path)
{
    try {
        Connection->DeleteEx(path);
    } catch (const std::exception& e) {
        // Refused: a folder, to be walked; a name that cannot be sent fails
        // where the walk lists it.
        if (!ftpsearch::PassesOver(e, *Connection)) throw;
        return false;
    }
    Log->BeginItem(QStringLiteral("FtpDelete"), find.FileName);
    Log->Success(TFtpEx::ReplyMessage(Connection->LastCmdResult));
    return true;
}

void TDirFtpDelete::OnLeaveDir(const FtpWalkEntry& find, const QString& path)
{
    // This comes before the keep check, so the connection stands in the parent whether or not this
    // folder is removed.
    Connection->ChangeDirEx(platform::ParentPath(path));
    Thread->CheckStop<FtpStopped>(msg::Abort);
    // With NoDelEmptyDir every folder stays. Otherwise, only a folder that Kept marked stays.
    if (Thread->Options.NoDelEmptyDir || Kept.TakeIfKept(path)) return;
    Log->BeginItem(QStringLiteral("DeleteDirFtp"), path);
    Thread->SetStatusText(find.FileName, true);
    ftpsearch::RemoveEmptiedFolder(*Connection, *Thread, Kept, path);
}
