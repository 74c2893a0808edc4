#include "ftp/FtpUploadMove.h"

#include "commands/FilePrimitives.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "ftp/FtpEx.h"
#include "ftp/FtpFindData.h"
#include "ftp/FtpMoveProof.h"
#include "ftp/FtpMoveSteps.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/FindFile.h"
#include "platform/OpenFolder.h"

#include <QScopeGuard>

TFtpUploadMove::TFtpUploadMove(TFtpEx* connection, const QStringList& sources, const QStringList& dests,
                               const FindCriteria* criteria, const MoveOptions* options, int lastAnswer,
                               const OperationContext& context)
    : TFtpUpload(connection, sources, dests, criteria, ftpmove::Pass(ftpmove::StepOptions(options)), lastAnswer,
                 context),
      MoveOpts(options ? *options : DefaultMoveOptions)
{
}

TFtpUploadMove::~TFtpUploadMove() { TerminateAndWait(); }

void TFtpUploadMove::Execute()
{
    RunFtpOperation(2, [this] {
        TDirFtpUploadMove walker(this, Connection());
        walker.WalkList(Sources, Dests);
        if (walker.ListFailures() > 0) Succeeded = false;
    });
}

TDirFtpUploadMove::TDirFtpUploadMove(TFtpUploadMove* thread, TFtpEx* connection)
    : TDirFtpUpload(thread, connection, MoveOptions::ToText(&thread->MoveOpts)), Mover(thread)
{
    Thread->Options.NoMakeEmptyDir = Filters.Filtered();
}

void TDirFtpUploadMove::OnStored(const QString& path)
{
    sent_ = Connection->LastTransferBytes;
    timeStored_ = MdtmTimeText(*Connection, path);
}

void TDirFtpUploadMove::CheckUploaded(const QString& source, const QString& destination)
{
    // What the walk read and sent, never the name looked up again: by now
    // it may lead elsewhere.
    if (Sent.WhileSent != SentFile::Unchanged)
        throw Exception(QStringLiteral("転送中に変更されたため削除しません(") + source + QLatin1Char(')'));
    FtpMoveProof proof;
    proof.LocalSize = Sent.File.Size;
    proof.Sent = sent_;
    proof.RemotePath = destination;
    // The look at the size asks MDTM too: its answer is the time now.
    proof.RemoteSize = Remote.SizeNow(destination, proof.TimeNow);
    proof.TimeTaken = timeStored_;
    Log->Append(CheckMoveProof(proof));
}

void TDirFtpUploadMove::DeleteLocal(const platform::FindData& find, const QString& path, bool folder,
                                    const std::function<void()>& check)
{
    Log->BeginItem(folder ? QStringLiteral("DelDir") : QStringLiteral("DelFile"), find.Name);
    Thread->SetStatusText(find.Name, true);
    if (check) check();
    // Through the folder held, and only the entry listed (a folder) or sent
    // (a file), unchanged since.
    const platform::OpenFolder* in = Here();
    platform::CheckLookedEntry(in, path, folder ? find.Looked : Sent.Entry);
    if (find.Attributes & platform::FILE_ATTRIBUTE_READONLY) {
        const ConflictDecision d =
            CheckDeleteReadOnly(find, RememberedChoice{Mover->ReadOnlyChoice, Mover->ReadOnlyAnswer}, *Thread);
        if (!ApplyConflictDecision(d, Log, Mover->ReadOnlyChoice, Mover->ReadOnlyAnswer, nullptr)) return;
        const std::uint32_t writable = find.Attributes & ~std::uint32_t(platform::FILE_ATTRIBUTE_READONLY);
        try {
            if (in)
                platform::SetFileAttributesIn(*in, dirsearch::LastPart(path), writable);
            else
                platform::SetFileAttributes(path, writable);
        } catch (const OsError& e) {
            // Logged, and the deletion is tried anyway.
            Log->Fail(QStringLiteral("属性変更:") + OsError(e.Errno()).Message());
        }
    }
    if (folder)
        RemoveDirectoryEntry(nullptr, path, false, in);
    else
        DeleteFileOrRecycle(nullptr, path, false, in);
    Log->Success();
}

void TDirFtpUploadMove::OnFile(const platform::FindData& find, QString& source, QString& destination)
{
    // The name stays held through the local delete: until then the other
    // job would find this file and take its bytes for this one's.
    const auto release = qScopeGuard([this] { Held.Release(); });
    CheckCancel();
    if (!Kept.Passes(Filters.FilePasses(find.Name), source)) return;
    sent_ = {};
    timeStored_.clear();
    if (!UploadFile(find, source, destination)) {
        // The conflict step left the file here: its folder stays.
        Kept.MarkParentOf(source);
        return;
    }
    // Stopped once the file is up: it stays here too.
    if (Thread->IsCancelled()) throw FtpStopped(msg::AbortAll);
    DeleteLocal(find, source, false, [&] { CheckUploaded(source, destination); });
}

bool TDirFtpUploadMove::OnEnterDir(const platform::FindData& find, QString& source, QString& destination)
{
    CheckCancel();
    if (!Kept.Passes(Filters.DirPasses(find.Name), source)) return false;
    if (EnterFolder(destination)) return true;
    // Nothing in it went up: it stays here, and so do its parents.
    Kept.MarkParentOf(source);
    return false;
}

void TDirFtpUploadMove::OnLeaveDir(const platform::FindData& find, QString& source)
{
    CheckCancel();
    if (!Mover->MoveOpts.NoMoveEmptyDir && !Kept.TakeIfKept(source)) DeleteLocal(find, source, true);
    Thread->AddDoneSize(1);
}
