#include "ftp/FtpUploadMove.h"

#include "commands/FilePrimitives.h"
#include "commands/LocalFileSteps.h"
#include "commands/OperationEnd.h"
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
        try {
            walker.WalkList(Sources, Dests);
        } catch (...) {
            walker.PutBackModes();
            throw;
        }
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
        throw DeclinedError(QStringLiteral("転送中に変更されたため削除しません(") + source + QLatin1Char(')'));
    FtpMoveProof proof;
    proof.LocalSize = Sent.File.Size;
    proof.Sent = sent_;
    proof.System = Connection->SystemDesc;
    proof.RemotePath = destination;
    // The look at the size asks MDTM too: its answer is the time now.
    proof.RemoteSize = Remote.SizeNow(destination, proof.TimeNow);
    // A server that counts the line ends it converts says so here.
    if (sent_.LineEnds > 0) proof.TextSize = Connection->SizeEx(destination, ftASCII);
    proof.TimeTaken = timeStored_;
    Log->Append(CheckMoveProof(proof));
}

bool TDirFtpUploadMove::DeleteLocal(const platform::FindData& find, const QString& path, bool folder,
                                    const std::function<void()>& check)
{
    Log->BeginItem(folder ? QStringLiteral("DelDir") : QStringLiteral("DelFile"), find.Name);
    Thread->SetStatusText(find.Name, true);
    if (check) check();
    // Through the folder held, and only the entry listed (a folder) or sent
    // (a file), unchanged since.
    const platform::OpenFolder* in = Here();
    platform::CheckLookedEntry(in, path, folder ? find.Looked : Sent.Entry);
    if ((find.Attributes & platform::FILE_ATTRIBUTE_READONLY)
        && !localsteps::ForceReadOnly(*Thread, find, path, Mover->ReadOnlyChoice, Mover->ReadOnlyAnswer, nullptr, in))
        return false;
    if (folder)
        RemoveDirectoryEntry(nullptr, path, false, in);
    else
        DeleteFileOrRecycle(nullptr, path, false, in);
    Log->Success();
    return true;
}

void TDirFtpUploadMove::OnFile(const platform::FindData& find, QString& source, QString& destination)
{
    // The name stays held through the local delete: until then the other
    // job would find this file and take its bytes for this one's.
    const auto release = qScopeGuard([this] { Held.Release(); });
    Thread->CheckStop<FtpStopped>(msg::AbortAll);
    if (!Kept.Passes(Filters.FilePasses(find.Name), source)) return;
    sent_ = {};
    timeStored_.clear();
    // A file the conflict rules or the read-only question leave here, or one
    // the program declines to delete, stays with its folder; the walk goes on.
    Kept.Done(*Thread, source, [&] {
        if (!UploadFile(find, source, destination)) return false;
        // Stopped once the file is up: it stays here too.
        Thread->CheckStop<FtpStopped>(msg::AbortAll);
        return DeleteLocal(find, source, false, [&] { CheckUploaded(source, destination); });
    });
}

bool TDirFtpUploadMove::OnEnterDir(const platform::FindData& find, QString& source, QString& destination)
{
    Thread->CheckStop<FtpStopped>(msg::AbortAll);
    if (!Kept.Passes(Filters.DirPasses(find.Name), source)) return false;
    if (find.Gone) {
        Kept.MarkParentOf(source);
        PassOverUnlistedFolder(*Thread, source, platform::GoneEntryError(source));
        return false;
    }
    // Emptied entry by entry, a read-only folder wants its write bit: asked
    // once, before anything of it goes, and kept whole on no.
    bool cleared = false;
    if (!Kept.Done(*Thread, source, [&] {
            return localsteps::OpenReadOnlyFolder(*Thread, find, source, Mover->ReadOnlyChoice, Mover->ReadOnlyAnswer,
                                                  Here(), &cleared);
        }))
        return false;
    if ((find.Attributes & platform::FILE_ATTRIBUTE_READONLY) && !find.IsSymLink())
        Unlocked.Push(find, source, cleared);
    if (!EnterFolder(destination)) {
        // Nothing in it went up: it stays here, as it was, and so do its
        // parents.
        Kept.MarkParentOf(source);
        Unlocked.Leave(*Thread, source, Here(), [](bool) { return false; });
        return false;
    }
    return true;
}

void TDirFtpUploadMove::OnLeaveDir(const platform::FindData& find, QString& source)
{
    Thread->CheckStop<FtpStopped>(msg::AbortAll);
    Unlocked.LeaveEmptied(*Thread, source, Here(), find, Mover->MoveOpts.NoMoveEmptyDir, Kept,
                          [&](const platform::FindData& now, bool) { return DeleteLocal(now, source, true); });
    Thread->AddDoneSize(1);
}

bool TDirFtpUploadMove::OnUnlisted(const QString& source, const std::exception& error)
{
    // Never removed: what is inside was not seen, let alone moved.
    Kept.Mark(source);
    return TDirFtpUpload::OnUnlisted(source, error);
}

void TDirFtpUploadMove::PutBackModes() { Unlocked.PutBackAll(*Thread); }
