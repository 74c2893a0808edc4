#include "mainwindow/PaneCommands.h"

#include "archive/CmdArc.h"
#include "commands/CmdFile.h"
#include "filelist/FileListView.h"
#include "foundation/Messages.h"
#include "ftp/CmdFtp.h"
#include "mainwindow/UnitFrameFileList.h"
#include "platform/Exception.h"

using Direction = TCmdFtp::TDirection;

namespace {

TCmdArc* ArcFor(TCmdArc& arc, const TFrameFileList* archivePane)
{
    arc.DllName = archivePane->FileList->ArchiverName();
    arc.ArchiveFile = archivePane->FileList->ArchiveFile();
    return &arc;
}

TCmdFtp* FtpFor(TCmdFtp& ftp, const TFrameFileList* remotePane, Direction direction)
{
    // A pane whose connection is gone never hands a null connection on.
    if (!remotePane->FtpConnection)
        throw Exception(QStringLiteral("FTP接続がありません"));
    ftp.Connection = remotePane->FtpConnection.get();
    ftp.Direction = direction;
    return &ftp;
}

} // namespace

TPaneCommands::TPaneCommands(QObject* owner, QEvent::Type notifyMessage)
    : cmdFile_(std::make_unique<TCmdFile>(owner, notifyMessage)),
      cmdFtp_(std::make_unique<TCmdFtp>(owner, notifyMessage)),
      cmdArc_(std::make_unique<TCmdArc>(owner, notifyMessage))
{
}

TPaneCommands::~TPaneCommands() = default;


TCommand* TPaneCommands::GetPaneCommand(TFrameFileList* frame)
{
    switch (frame->FileList->PaneKind()) {
    case kelnor::pkLocal:
        return cmdFile_.get();
    case kelnor::pkArchive:
        return ArcFor(*cmdArc_, frame);
    case kelnor::pkRemote:
        return FtpFor(*cmdFtp_, frame, Direction::SrcRemote_DstRemote);
    default:
        throw Exception(msg::NotSupported);
    }
}

TCommand* TPaneCommands::GetTwoPaneCommand(TFrameFileList* source, TFrameFileList* dest)
{
    const int s = source->FileList->PaneKind();
    const int d = dest->FileList->PaneKind();
    if (s == kelnor::pkLocal && d == kelnor::pkLocal)
        return cmdFile_.get();
    if (s == kelnor::pkArchive && d == kelnor::pkLocal)
        return ArcFor(*cmdArc_, source);
    if (s == kelnor::pkLocal && d == kelnor::pkRemote)
        return FtpFor(*cmdFtp_, dest, Direction::SrcNormal_DstRemote);
    if (s == kelnor::pkRemote && d == kelnor::pkLocal)
        return FtpFor(*cmdFtp_, source, Direction::SrcRemote_DstNormal);
    // Two FTP panes: one operation on one site (host, port, user), through
    // the source pane's connection; every other pair has no backend.
    if (s == kelnor::pkRemote && d == kelnor::pkRemote
        && TCmdFtp::SameSite(source->FtpConnection.get(), dest->FtpConnection.get()))
        return FtpFor(*cmdFtp_, source, Direction::SrcRemote_DstRemote);
    throw Exception(msg::NotSupported);
}
