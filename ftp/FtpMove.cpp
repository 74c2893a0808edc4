#include "ftp/FtpMove.h"

#include "commands/OperationEnd.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "foundation/PathUtil.h"
#include "ftp/FtpEx.h"
#include "ftp/FtpFindData.h"
#include "ftp/FtpListing.h"
#include "ftp/FtpMakeDir.h"
#include "ftp/FtpOwnRenames.h"
#include "ftp/FtpUntoldName.h"
#include "platform/Exception.h"
#include "platform/PathParts.h"

#include <QScopeGuard>
#include <optional>
#include <utility>

namespace {

// Why a file is not moved where its folder could not be made.
QString FolderNotMadeReason() { return QStringLiteral("フォルダを作れないため移動しません"); }

} // namespace

// --- TDirSearchFtpToFtp ------------------------------------------------------------------

TDirSearchFtpToFtp::TDirSearchFtpToFtp(TFileOperationThread& worker, TFtpEx* connection, const QString& folder)
    : TDirSearchFtpToWin(worker, connection, folder, FtpFolderLinks::Checked)
{
}

bool TDirSearchFtpToFtp::Inside(const QString& source, const QString& destination)
{
    const QString s = FolderKey(source);
    const QString d = FolderKey(destination);
    return d == s || platform::IsBelow(d, s);
}

// --- TFtpMove ----------------------------------------------------------------------------

TFtpMove::TFtpMove(TFtpEx* connection, const QStringList& sources, const QStringList& dests,
                   const FindCriteria* criteria, const MoveOptions* options, int lastAnswer,
                   const OperationContext& context)
    : TFtpThread(connection, QStringLiteral("FtpMove"), context), Sources(sources), Dests(dests),
      LastAnswer(lastAnswer), Criteria(criteria ? *criteria : DefaultOperationCriteria),
      Options(options ? *options : DefaultMoveOptions)
{
}

TFtpMove::~TFtpMove() { TerminateAndWait(); }

void TFtpMove::Execute()
{
    RunFtpOperation(3, [this] {
        if (Sources.isEmpty()) return;
        TDirFtpMove walker(this, Connection(), platform::ParentPath(Sources.first()));
        walker.WalkList(Sources, Dests);
    });
}

// --- TDirFtpMove -------------------------------------------------------------------------

TDirFtpMove::TDirFtpMove(TFtpMove* thread, TFtpEx* connection, const QString& folder)
    : TDirSearchFtpToFtp(*thread, connection, folder), Thread(thread), Filters(thread->Criteria),
      Remote(connection), Placer(*connection, Remote)
{
    Thread->AddTotalSize(1);
    if (TLog* log = Thread->Context().Log)
        log->Info(FindCriteria::ToText(&Thread->Criteria) + QStringLiteral(", ") + MoveOptions::ToText(&Thread->Options));
}

TDirFtpMove::~TDirFtpMove() { Thread->AddDoneSize(1); }

bool TDirFtpMove::CheckPair(const QString& source, const QString& destination)
{
    if (Inside(source, destination)) return false;
    if (!source.startsWith(u'/') || !destination.startsWith(u'/')) return true;
    const QStringList from = FolderKey(source).split(u'/', Qt::SkipEmptyParts);
    const QStringList to = FolderKey(destination).split(u'/', Qt::SkipEmptyParts);
    if (to.size() < from.size()) return true;
    // The source's folders from the top, each part of the destination taken
    // as the server may take it: "/SEL/sub/sel" lies in "/sel" where the
    // server takes SEL for sel.
    QString at;
    for (qsizetype i = 0; i < from.size(); ++i) {
        if (ftplisting::FoldedName(to[i]) != ftplisting::FoldedName(from[i])) return true;
        if (to[i] != from[i] && !Remote.MayTakeForATwin(at + u'/' + to[i])) return true;
        at += u'/' + from[i];
    }
    return false;
}

platform::FindData TDirFtpMove::SourceFindData(const FtpListItem& find, const QString& source)
{
    std::int64_t size = Connection->SizeEx(source);
    if (size < 0) size = find.Size;
    platform::FindData out;
    const QString text = MdtmTimeText(*Connection, source);
    MakeFtpFindData(out, find.FileName, text, size, MdtmZoneShift(*Connection));
    if (text.isEmpty())
        out.CreationTime = out.LastAccessTime = out.LastWriteTime = ListItemFileTime(find, Connection->TimeZoneMinutes);
    return out;
}

void TDirFtpMove::OnFile(const FtpWalkEntry& find, QString& source, QString& destination)
{
    Thread->CheckStop<FtpStopped>(msg::AbortAll);
    if (!Kept.Passes(Filters.FilePasses(find.FileName), source)) return;
    if (!Kept.Done(*Thread, source, [&] {
            ftpsearch::CheckListedName(*Log, QStringLiteral("FtpMoveFile"), find);
            return true;
        }))
        return;
    const RemoteFolder folder = Filters.Filtered() ? MakeMissingRemoteFolders(*Connection, Remote, *Thread, source, destination) : RemoteFolder::There;

    Log->BeginItem(QStringLiteral("FtpMoveFile"), find.FileName);
    Thread->SetStatusText(find.FileName, true);
    if (folder == RemoteFolder::Blocked) {
        FailItem(*Thread, FolderNotMade(Remote, platform::ParentPath(destination), FolderNotMadeReason()));
        Kept.MarkParentOf(source);
        return;
    }
    // The destination is held from its look through the rename, and each
    // look under the lock is a look anew.
    const auto release = qScopeGuard([this] { Held.Release(); });
    // A name the server cannot tell about may be taken: the conflict rule
    // decides. The folder's listing vouches for a free name, as for an
    // upload: the name alone is looked at again right before the rename.
    bool replacing = false;
    FtpUntoldName untold;
    const auto lookup = [&](const QString& path, platform::FindData& out) {
        Held.Hold(*Connection, path, [this] { Thread->CheckStop<FtpStopped>(msg::AbortAll); });
        const FtpPresence found = Remote.FindForFile(path, out, &Held);
        return replacing = untold.Looked(found, out);
    };
    std::optional<platform::FindData> sourceFind;
    const auto decide = [&](QString& path) {
        platform::FindData existing;
        if (!lookup(path, existing)) return true;
        if (!sourceFind) sourceFind = SourceFindData(find, source);
        // The rules' first look at path is this one: a name nothing tells
        // of is asked about once.
        bool looked = true;
        const DestinationLookup again = [&](const QString& at, platform::FindData& out) {
            if (std::exchange(looked, false) && at == path) {
                out = existing;
                return true;
            }
            return lookup(at, out);
        };
        const RememberedChoice choice{Thread->Options.ConfrictMode, Thread->LastAnswer};
        const ConflictDecision d = CheckDestinationConflict(*sourceFind, path, choice, *Thread, u'/', again);
        untold.Decided(d);
        return ApplyConflictDecision(d, Log, Thread->Options.ConfrictMode, Thread->LastAnswer, &path);
    };
    FtpStoreNotes notes;
    const auto keep = [&] {
        // The conflict step left the file in place: its folder stays. Kept
        // unasked where nothing told whether a file stands there, it does
        // not read as done.
        if (!notes.Text().isEmpty()) Log->Append(notes.Text());
        Kept.MarkParentOf(source);
        untold.Kept(*Thread, FtpUntoldName::WhyKept(Remote, destination, FolderNotMadeReason(),
                                                    QStringLiteral("同名のファイルがあるか確かめられないため移動しません")));
    };
    if (!decide(destination)) return keep();
    const std::int64_t size = find.Size >= 0 && !find.IsLink() ? find.Size : -1;
    const QString busy = QStringLiteral("ほかのクライアントが同じ名前に保存し続けているため移動できません");
    // A name found free is asked about alone right before the rename:
    // another client may have stored it since the listing. One the user
    // chose to replace, looking at it in the question, is looked at again:
    // the answer may have come long after.
    const FtpPutInPlace::StillJudged still = [&](const QString& to) {
        return untold.StillAsJudged(*Connection, Remote, to, *Log);
    };
    const FtpPutInPlace::DecideAgain decideAndLook = [&](QString& to) {
        return decide(to) && Placer.LookAgain(to, replacing, decide, busy, QString(), still);
    };
    FtpPutInPlace::Result placed;
    try {
        if (!Placer.LookAgain(destination, replacing, decide, busy, QString(), still)) return keep();
        placed = Placer.PutDeciding(source, destination, size, replacing, notes, decideAndLook, busy);
    } catch (const Exception&) {
        // What the server keeps besides, on the item's line.
        if (!notes.Text().isEmpty()) Log->Append(notes.Text());
        throw;
    }
    if (placed.How == FtpPutInPlace::Placed::Taken) return keep();
    if (placed.How == FtpPutInPlace::Placed::Refused) {
        if (!notes.Text().isEmpty()) Log->Append(notes.Text());
        std::rethrow_exception(placed.Refusal);
    }
    Log->Success(FtpWithNote(placed.Reply, notes.Text()));
    FtpOwnRenames::Record(*Connection, source, destination);
    Remote.Removed(source);
    Remote.StoredFile(destination);
}

bool TDirFtpMove::OnEnterDir(const FtpWalkEntry& find, QString& source, QString& destination)
{
    Thread->CheckStop<FtpStopped>(msg::AbortAll);
    if (!Kept.Passes(Filters.DirPasses(find.FileName), source)) return false;
    if (!Kept.Done(*Thread, source, [&] {
            ftpsearch::CheckListedName(*Log, QStringLiteral("FtpMoveDir"), find);
            return true;
        }))
        return false;
    if (Filters.Filtered()) {
        // Folders are made when the first file arrives.
        Thread->AddTotalSize(1);
        return true;
    }
    if (!Thread->Options.NoMoveEmptyDir) {
        Log->BeginItem(QStringLiteral("FtpMoveDir"), find.FileName);
        Thread->SetStatusText(find.FileName, true);
        // Held from the look through the rename: a server may let a folder
        // be renamed over an empty one.
        Held.Hold(*Connection, destination, [this] { Thread->CheckStop<FtpStopped>(msg::AbortAll); });
        const auto release = qScopeGuard([this] { Held.Release(); });
        try {
            // Into a name taken, or one nothing tells of, the folder is
            // merged entry by entry.
            platform::FindData there;
            if (Remote.Find(destination, there, &Held) == FtpPresence::Absent) {
                Connection->RenameEx(source, destination);
                FtpOwnRenames::Record(*Connection, source, destination);
                Log->Success(TFtpEx::ReplyMessage(Connection->LastCmdResult));
                Remote.Removed(source);
                Remote.Stored(destination);
                return false;
            }
        } catch (const Exception& e) {
            const FtpFailure failure = ClassifyFtpFailure(e, *Connection);
            if (failure == FtpFailure::Unsendable) {
                // Its name cannot go to the server: the folder stays, the rest goes on.
                FailItem(*Thread, e);
                Kept.MarkParentOf(source);
                return false;
            }
            // Refused (a folder of that name is there): the folder goes entry
            // by entry. Its item stays without a result.
            if (failure != FtpFailure::Refused) throw;
        }
    }
    if (MakeRemoteFolder(*Connection, Remote, *Thread, destination) == RemoteFolder::Blocked) {
        // Nothing in it can go there: it stays, and so do its parents.
        Kept.MarkParentOf(source);
        return false;
    }
    enteredSource_ = source;
    enteredDestination_ = destination;
    Thread->AddTotalSize(1);
    return true;
}

void TDirFtpMove::FindFirstInDir(const QString& folder, TSearchRecFtp& rec)
{
    try {
        TDirSearchFtpToFtp::FindFirstInDir(folder, rec);
    } catch (const std::exception& e) {
        const FtpFailure failure = ClassifyFtpFailure(e, *Connection);
        if (folder != enteredSource_ || failure == FtpFailure::Stopped || failure == FtpFailure::Lost) throw;
        // Nothing of the folder was listed: nothing of it was moved.
        Held.Hold(*Connection, enteredDestination_, [this] { Thread->CheckStop<FtpStopped>(msg::AbortAll); });
        const auto release = qScopeGuard([this] { Held.Release(); });
        TakeBackRemoteFolder(*Connection, Remote, *Thread, enteredDestination_);
        throw;
    }
}

void TDirFtpMove::OnLeaveDir(const FtpWalkEntry& find, QString& source)
{
    Thread->CheckStop<FtpStopped>(msg::AbortAll);
    if (!Thread->Options.NoMoveEmptyDir && !Kept.TakeIfKept(source)) {
        // Out of the folder first: some servers will not remove the folder
        // they stand in.
        Connection->ChangeDirEx(platform::ParentPath(source));
        Log->BeginItem(QStringLiteral("FtpRemoveDir"), find.FileName);
        Thread->SetStatusText(find.FileName, true);
        if (ftpsearch::RemoveEmptiedFolder(*Connection, *Thread, Kept, source)) Remote.Removed(source);
    }
    Thread->AddDoneSize(1);
}
