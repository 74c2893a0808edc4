#include "ftp/FtpDownloadMove.h"

#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "ftp/FtpEx.h"
#include "ftp/FtpFindData.h"
#include "ftp/FtpMoveProof.h"
#include "ftp/FtpMoveSteps.h"
#include "platform/Exception.h"
#include "platform/FindFile.h"
#include "platform/PathParts.h"

#include <QScopeGuard>

TFtpDownloadMove::TFtpDownloadMove(TFtpEx* connection, const QStringList& sources, const QStringList& dests,
                                   const FindCriteria* criteria, const MoveOptions* options, int lastAnswer,
                                   const OperationContext& context)
    : TFtpDownload(connection, QStringLiteral("FtpDownloadMove"), sources, dests, criteria,
                   ftpmove::Pass(ftpmove::StepOptions(options)), lastAnswer, context),
      MoveOpts(options ? *options : DefaultMoveOptions)
{
}

TFtpDownloadMove::~TFtpDownloadMove() { TerminateAndWait(); }

void TFtpDownloadMove::Execute()
{
    RunFtpOperation(3, [this] {
        if (Sources.isEmpty()) return;
        TDirFtpDownloadMove walker(this, Connection(), platform::ParentPath(Sources.first()));
        walker.WalkList(Sources, Dests);
    });
}

TDirFtpDownloadMove::TDirFtpDownloadMove(TFtpDownloadMove* thread, TFtpEx* connection, const QString& folder)
    : TDirFtpDownload(thread, connection, folder, MoveOptions::ToText(&thread->MoveOpts), FtpFolderLinks::Checked),
      Mover(thread)
{
    Thread->Options.NoMakeEmptyDir = Filters.Filtered();
}

void TDirFtpDownloadMove::OnTransferBegins(const QString& source)
{
    // What is looked at now is what the DELE may take away: no other job of
    // this program stores the name in between.
    Held.Hold(*Connection, source, [this] { Thread->CheckStop<FtpStopped>(msg::AbortAll); });
    timeTaken_ = MdtmTimeText(*Connection, source);
}

void TDirFtpDownloadMove::CheckDownloaded(const FtpListItem& find, const QString& source,
                                          const QString& destination)
{
    // The file as the download put it in its folder, not what the name
    // leads to by now.
    if (Placed.Inode == 0)
        throw DeclinedError(QStringLiteral("転送先がありません(") + destination + QLatin1Char(')'));
    FtpMoveProof proof;
    proof.LocalSize = Placed.Size;
    proof.Sent = Connection->LastTransferBytes;
    proof.System = Connection->SystemDesc;
    proof.RemotePath = source;
    proof.RemoteSize = Connection->SizeEx(source);
    if (proof.RemoteSize < 0) proof.RemoteSize = find.Size;
    // A server that counts the line ends it converts says so here.
    if (proof.Sent.LineEnds > 0) proof.TextSize = Connection->SizeEx(source, ftASCII);
    proof.TimeTaken = timeTaken_;
    if (!timeTaken_.isEmpty()) proof.TimeNow = MdtmTimeText(*Connection, source);
    Log->Append(CheckMoveProof(proof));
}

void TDirFtpDownloadMove::OnFile(const FtpWalkEntry& find, QString& source, QString& destination)
{
    const auto release = qScopeGuard([this] { Held.Release(); });
    Thread->CheckStop<FtpStopped>(msg::AbortAll);
    // What the filters leave, what the conflict rules leave and what the
    // program declines stays, with its folder; the walk goes on.
    Kept.Done(*Thread, source, [&] {
        CheckPlainName(QStringLiteral("FtpDownload"), find.FileName);
        if (!Filters.FilePasses(find.FileName)) return false;
        ftpsearch::CheckListedName(*Log, QStringLiteral("FtpDownload"), find);
        if (!DownloadFile(find, source, destination)) return false;
        // A cancel after the transfer only keeps the success lines out: the
        // file is here whole, so the remote one goes.
        Log->BeginItem(QStringLiteral("FtpDelete"), find.FileName);
        CheckDownloaded(find, source, destination);
        Connection->DeleteEx(source);
        if (!Thread->IsCancelled()) Log->Success(TFtpEx::ReplyMessage(Connection->LastCmdResult));
        return true;
    });
}

bool TDirFtpDownloadMove::OnEnterDir(const FtpWalkEntry& find, QString& source, QString& destination)
{
    Thread->CheckStop<FtpStopped>(msg::AbortAll);
    const bool enters = Kept.Done(*Thread, source, [&] {
        CheckPlainName(QStringLiteral("MakeDir"), find.FileName);
        if (!Filters.DirPasses(find.FileName)) return false;
        ftpsearch::CheckListedName(*Log, QStringLiteral("MakeDir"), find);
        return true;
    });
    if (!enters) return false;
    if (!EnterFolder(destination)) {
        // Its local folder declined: it is not entered, and stays.
        Kept.MarkParentOf(source);
        return false;
    }
    return true;
}

void TDirFtpDownloadMove::OnLeaveDir(const FtpWalkEntry& find, QString& source)
{
    Dest.Leave();
    Connection->ChangeDirEx(platform::ParentPath(source));
    Thread->CheckStop<FtpStopped>(msg::AbortAll);
    if (!Mover->MoveOpts.NoMoveEmptyDir && !Kept.TakeIfKept(source)) {
        Log->BeginItem(QStringLiteral("FtpDeleteDir"), source);
        Thread->SetStatusText(find.FileName, true);
        ftpsearch::RemoveEmptiedFolder(*Connection, *Thread, Kept, source);
    }
    Thread->AddDoneSize(1);
}
