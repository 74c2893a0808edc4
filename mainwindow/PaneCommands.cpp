/*
 * Chooses and makes the command backend for an operation on one pane, or from one pane to another.
 * The pane kinds are looked up in two constant tables whose rows name member factories. The first
 * matching row's factory is called through its member pointer and returns a command bound to the
 * panes. Local operations share the one TCmdFile, while archive and FTP operations get a new
 * command on each call; a kind or pair without a row throws NotSupported.
 */
#include "mainwindow/PaneCommands.h"

#include "archive/CmdArc.h"
#include "commands/CmdFile.h"
#include "filelist/FileListView.h"
#include "foundation/Messages.h"
#include "ftp/CmdFtp.h"
#include "ftp/FtpPaneListing.h"
#include "mainwindow/UnitFrameFileList.h"
#include "platform/Exception.h"

using Direction = TCmdFtp::TDirection;

namespace {

using P = TPaneCommands;

using kelnor::ListingKind;

const P::OnePaneRow kOnePane[] = {
    {.kind = ListingKind::Local, .make = &P::Local},
    {.kind = ListingKind::Archive, .make = &P::FromArchive},
    {.kind = ListingKind::Remote, .make = &P::OnRemote},
};

// Pairs without a row (into an archive, between an archive and FTP) have no
// backend.
const P::TwoPaneRow kTwoPane[] = {
    {.source = ListingKind::Local, .dest = ListingKind::Local, .make = &P::Local},
    {.source = ListingKind::Archive, .dest = ListingKind::Local, .make = &P::FromArchive},
    {.source = ListingKind::Local, .dest = ListingKind::Remote, .make = &P::Upload},
    {.source = ListingKind::Remote, .dest = ListingKind::Local, .make = &P::Download},
    {.source = ListingKind::Remote, .dest = ListingKind::Remote, .make = &P::WithinSite},
};

ListingKind KindOf(const TFrameFileList& frame) { return frame.FileList->PaneKind(); }

// The session of a pane's FTP source; a pane whose connection is gone never
// hands a null connection on.
TFtpEx* ConnectionOf(const TFrameFileList& remotePane)
{
    TFtpEx* connection = remotePane.FtpListing().FtpConnection.get();
    if (!connection)
        throw Exception(QStringLiteral("FTP接続がありません"));
    return connection;
}

} // namespace

// cmdFile_ is held by shared_ptr so that Local can hand the same object out as a TCommand to every
// caller.
TPaneCommands::TPaneCommands(QObject* owner, QEvent::Type notifyMessage)
    : owner_(owner), notifyMessage_(notifyMessage), cmdFile_(std::make_shared<TCmdFile>(owner, notifyMessage)),
      cmdArc_(std::make_unique<TCmdArc>(owner, notifyMessage))
{
}

// Defined here, where TCmdFile and TCmdArc are complete types, as the unique_ptr member requires.
TPaneCommands::~TPaneCommands() = default;

void TPaneCommands::SetTempFolder(const QString& folder)
{
    tempFolder_ = folder;
    // cmdArc_ takes the folder at once. The archive commands that FromArchive makes copy
    // tempFolder_ when they are created, so any made before this call keep the old folder.
    cmdArc_->TempFolder = folder;
}

std::span<const TPaneCommands::OnePaneRow> TPaneCommands::OnePaneTable() { return kOnePane; }
std::span<const TPaneCommands::TwoPaneRow> TPaneCommands::TwoPaneTable() { return kTwoPane; }

std::shared_ptr<TCommand> TPaneCommands::GetPaneCommand(TFrameFileList* frame) const
{
    const ListingKind kind = KindOf(*frame);
    for (const OnePaneRow& row : kOnePane) {
        if (row.kind == kind)
            return (this->*row.make)(*frame, *frame);
    }
    throw Exception(msg::NotSupported);
}

std::shared_ptr<TCommand> TPaneCommands::GetTwoPaneCommand(TFrameFileList* source, TFrameFileList* dest) const
{
    const ListingKind s = KindOf(*source);
    const ListingKind d = KindOf(*dest);
    for (const TwoPaneRow& row : kTwoPane) {
        if (row.source == s && row.dest == d)
            return (this->*row.make)(*source, *dest);
    }
    throw Exception(msg::NotSupported);
}

std::shared_ptr<TCommand> TPaneCommands::Local(const TFrameFileList&, const TFrameFileList&) const
{
    return cmdFile_;
}

std::shared_ptr<TCommand> TPaneCommands::FromArchive(const TFrameFileList& source, const TFrameFileList&) const
{
    // Each archive operation gets its own TCmdArc, naming the archiver and the archive file that
    // the source pane is in.
    auto arc = std::make_shared<TCmdArc>(owner_, notifyMessage_);
    arc->DllName = source.FileList->Place().archiverName;
    arc->ArchiveFile = source.FileList->Place().archiveFile;
    arc->TempFolder = tempFolder_;
    return arc;
}

std::shared_ptr<TCommand> TPaneCommands::OnRemote(const TFrameFileList& source, const TFrameFileList&) const
{
    return std::make_shared<TCmdFtp>(owner_, notifyMessage_, ConnectionOf(source), Direction::SrcRemote_DstRemote,
                                     tempFolder_);
}

std::shared_ptr<TCommand> TPaneCommands::Upload(const TFrameFileList&, const TFrameFileList& dest) const
{
    // Upload binds the destination pane's connection; the other FTP factories bind the source
    // pane's.
    return std::make_shared<TCmdFtp>(owner_, notifyMessage_, ConnectionOf(dest), Direction::SrcNormal_DstRemote,
                                     tempFolder_);
}

std::shared_ptr<TCommand> TPaneCommands::Download(const TFrameFileList& source, const TFrameFileList&) const
{
    return std::make_shared<TCmdFtp>(owner_, notifyMessage_, ConnectionOf(source), Direction::SrcRemote_DstNormal,
                                     tempFolder_);
}

// Two FTP panes: one operation on one site (host, port, user), through the
// source pane's connection.
std::shared_ptr<TCommand> TPaneCommands::WithinSite(const TFrameFileList& source, const TFrameFileList& dest) const
{
    // Two FTP panes on different sites are refused, because the command made below carries only
    // the source's connection.
    if (!TCmdFtp::SameSite(source.FtpListing().FtpConnection.get(), dest.FtpListing().FtpConnection.get()))
        throw Exception(msg::NotSupported);
    return OnRemote(source, dest);
}
