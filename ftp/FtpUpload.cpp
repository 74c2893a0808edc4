#include "ftp/FtpUpload.h"

#include "commands/OperationEnd.h"
#include "filelist/core/FileData.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"
#include "ftp/FtpEx.h"
#include "ftp/FtpFindData.h"
#include "ftp/FtpModifyAll.h"
#include "ftp/FtpOwnRenames.h"
#include "platform/Exception.h"
#include "platform/PathParts.h"
#include "platform/PendingTarget.h"

#include <algorithm>
#include <chrono>

#include <QScopeGuard>

namespace {

// Why a file is not stored where its folder could not be made.
QString FolderNotMadeReason() { return QStringLiteral("フォルダを作れないため保存しません"); }

// Why a file is not stored where another client keeps storing its name.
QString BusyName() { return QStringLiteral("ほかのクライアントが同じ名前に保存し続けているため保存できません"); }

// Why nothing more is stored in folder, which another program moved or
// removed while the upload went on.
QString GoneReason(const QString& folder)
{
    return QStringLiteral("保存先のフォルダがなくなったため保存しません(") + folder + QLatin1Char(')');
}

} // namespace

// --- TFtpUpload ------------------------------------------------------------------------

TFtpUpload::TFtpUpload(TFtpEx* connection, const QStringList& sources, const QStringList& dests,
                       const FindCriteria* criteria, const CopyOptions* options, int lastAnswer,
                           const OperationContext& context)
    : TFtpThread(connection, QStringLiteral("FtpUpload"), context), Sources(sources), Dests(dests), LastAnswer(lastAnswer),
      Criteria(criteria ? *criteria : DefaultOperationCriteria), Options(options ? *options : DefaultCopyOptions)
{
}

TFtpUpload::~TFtpUpload() { TerminateAndWait(); }

void TFtpUpload::Execute()
{
    RunFtpOperation(2, [this] {
        TDirFtpUpload walker(this, Connection());
        walker.WalkList(Sources, Dests);
    });
}

int TFtpUpload::AskStoreInPlace(const QString& path)
{
    int result = mr::Cancel;
    if (!SynchronizeQuestion([&] { result = Questions().AskFtpStoreInPlace(path, &CancelEvent); })) return mr::Cancel;
    return result;
}

void TFtpUpload::Report(std::int64_t total, std::int64_t done)
{
    if (CopyProgressRoutine(total, done, total, done, 1, 0, -1, -1, this) != 0) throw FtpStopped(msg::AbortAll);
}

void TFtpUpload::FtpWorkBegin(TWorkMode, std::int64_t max)
{
    ++TransfersBegun;
    TransferTotal = max;
    Report(TransferTotal, 0);
}

void TFtpUpload::FtpWork(TWorkMode, std::int64_t count) { Report(TransferTotal, count); }

void TFtpUpload::FtpWorkEnd(TWorkMode) { TransferTotal = 0; }

// --- TDirFtpUpload ---------------------------------------------------------------------

TDirFtpUpload::TDirFtpUpload(TFtpUpload* thread, TFtpEx* connection)
    : TDirFtpUpload(thread, connection, CopyOptions::ToText(&thread->Options))
{
}

TDirFtpUpload::TDirFtpUpload(TFtpUpload* thread, TFtpEx* connection, const QString& optionText)
    : TDirSearchWinToFtp(*thread, connection), Thread(thread), Filters(thread->Criteria), Remote(connection),
      Placer(*connection, Remote, [this](const QString& path) { return RemoveOwnFile(path); }),
      started_(FtpOwnRenames::Now())
{
    Thread->AddTotalSize(1);
    if (TLog* log = Thread->Context().Log)
        log->Info(FindCriteria::ToText(&Thread->Criteria) + QStringLiteral(", ") + optionText);
}

TDirFtpUpload::~TDirFtpUpload() { Thread->AddDoneSize(1); }

bool TDirFtpUpload::RemoveOwnFileAnew(const QString& path)
{
    // A server that serves one session at a time takes the new one only
    // once the old one it ended is closed on our side too.
    Connection->LetGoIfEnded();
    TFtpEx session;
    session.Assign(*Connection);
    // The whole session, however many replies its log-in takes: after a
    // stop, as short as the stop's own wait for a reply.
    const int limit = Thread->IsCancelled() ? std::min(session.ReadTimeout, kFtpStopGraceMs) : session.ReadTimeout;
    session.SessionDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
    try {
        session.Connect();
        session.DeleteEx(path);
        session.Disconnect();
        return true;
    } catch (const std::exception&) {
        session.Disconnect();
        return false;
    }
}

bool TDirFtpUpload::RemoveOwnFile(const QString& path)
{
    if (!Connection->Connected()) return RemoveOwnFileAnew(path);
    return Placer.Remove(path);
}

QString TDirFtpUpload::MovedAway(const QString& folder) const
{
    const auto entered = entered_.find(folder);
    const QString now =
        FtpOwnRenames::WhereNow(*Connection, folder, entered != entered_.end() ? entered->second : started_);
    return now == folder ? QString() : now;
}

QString TDirFtpUpload::MovedReason(const QString& from, const QString& to)
{
    return QStringLiteral("保存先をほかの処理が移動したため保存しません(") + from + QStringLiteral(" → ") + to
           + QLatin1Char(')');
}

QString TDirFtpUpload::WhyNotThere(const QString& destination) const
{
    for (const auto& [folder, why] : closedFolders_)
        if (platform::IsBelow(destination, folder)) return why;
    const QString folderNow = MovedAway(platform::ParentPath(destination));
    return folderNow.isEmpty() ? QString() : MovedReason(platform::ParentPath(destination), folderNow);
}

bool TDirFtpUpload::Declines(const QString& kind, const QString& name, const QString& destination)
{
    const QString why = WhyNotThere(destination);
    if (why.isEmpty()) return false;
    Log->BeginItem(kind, name);
    FailItem(*Thread, why);
    return true;
}

void TDirFtpUpload::FolderTakesNoStore(const QString& destination, const QString& why)
{
    // The folder's reason, as each later file of it gives it, with the
    // server's words.
    FailItem(*Thread, FolderNotMadeReason() + QStringLiteral(" (") + why.trimmed() + QLatin1Char(')'));
    closedFolders_.emplace(platform::ParentPath(destination), FolderNotMadeReason());
}

bool TDirFtpUpload::FolderWentAway(const QString& destination, QString& reply)
{
    const QString folder = platform::ParentPath(destination);
    if (!Remote.FolderGone(folder)) return false;
    reply = GoneReason(folder);
    closedFolders_.emplace(folder, reply);
    return true;
}

void TDirFtpUpload::KeepMode(const QString& temp, const QString& destination, Notes& notes)
{
    notes.ModeNotKept.clear();
    // The mode it has now: another client may have changed it since the
    // folder was listed.
    const FtpShownMode mode = Remote.ModeNow(destination);
    // A server that shows no modes keeps none to lose.
    if (mode.Is == FtpShownMode::Kind::NoModes) return;
    if (mode.Is == FtpShownMode::Kind::Unknown) {
        // Nothing may have been there to keep a mode of.
        notes.ModeNotKept =
            untold_.Unknown() ? QStringLiteral("同名のファイルがあったか確かめられないため、パーミッションは引き継いでいません")
                              : QStringLiteral("置き換えたファイルのパーミッションが分からないため引き継いでいません");
        return;
    }
    // New contents never take the old one's setuid or setgid.
    const QString digits = kelnor::ModeBitsToOctal(platform::ModeForNewContents(mode.Bits));
    try {
        Connection->SiteEx(FtpChmodCommand(digits, temp));
    } catch (const Exception& e) {
        if (ClassifyFtpFailure(e, *Connection) != FtpFailure::Refused) throw;
        notes.ModeNotKept =
            QStringLiteral("置き換えたファイルのパーミッション(%1)を引き継げませんでした: ").arg(digits) + e.Message().trimmed();
        return;
    }
    QStringList said;
    // As the listing showed it, which may be older than another client's
    // chmod: the line says so.
    if (mode.Is == FtpShownMode::Kind::Listed)
        said << QStringLiteral("一覧で見たパーミッション(%1)を引き継ぎました。置き換える直前のものは確かめていません").arg(digits);
    said << platform::SpecialBitsNotKept(mode.Bits);
    said.removeAll(QString());
    notes.ModeNotKept = said.join(QStringLiteral("、"));
}

TDirFtpUpload::ViaTemp TDirFtpUpload::StoreViaTemp(const QString& source, QString& destination, std::int64_t size,
                                                   bool& replacing, const DecideAgain& decideAgain, Notes& notes,
                                                   QString& reply, bool again)
{
    const QString temp = FtpHiddenBeside(destination, "up");
    const std::int64_t begun = Thread->TransfersBegun;
    const std::int64_t asked = Connection->TransfersAsked;
    const std::uint64_t storedAt = FtpOwnRenames::Now();
    try {
        SendLocal(source, temp);
        reply = TFtpEx::ReplyMessage(Connection->LastCmdResult);
        OnStored(temp);
        // The folder took a file: it is there, whatever its MKD said.
        Remote.FolderThere(platform::ParentPath(temp));
        const auto keepTheirs = [&] {
            notes.ModeNotKept.clear();
            if (!RemoveOwnFile(temp)) notes.Hidden << temp;
            return ViaTemp::Kept;
        };
        // Another client may have stored this name while ours went up, or
        // changed what the rules judged there.
        untold_.Waited();
        const FtpPutInPlace::StillJudged still = [this](const QString& to) {
            return untold_.StillAsJudged(*Connection, Remote, to, *Log);
        };
        if (!Placer.LookAgain(destination, replacing, decideAgain, BusyName(), temp, still)) return keepTheirs();
        // A file replaced by a rename would take the mode the server gives
        // a new file: ours takes the old one's first.
        if (replacing) KeepMode(temp, destination, notes);
        const DecideAgain decideAndLook = [&](QString& to) {
            if (!decideAgain(to) || !Placer.LookAgain(to, replacing, decideAgain, BusyName(), temp, still)) return false;
            if (replacing) KeepMode(temp, to, notes);
            return true;
        };
        // An ASCII transfer changes the size on the way.
        const std::int64_t sent = Connection->TransferType == ftBinary ? size : -1;
        switch (Placer.PutDeciding(temp, destination, sent, replacing, notes, decideAndLook, BusyName()).How) {
        case FtpPutInPlace::Placed::Done:
            return ViaTemp::Stored;
        case FtpPutInPlace::Placed::Taken:
            return keepTheirs();
        case FtpPutInPlace::Placed::Refused:
            break;
        }
    } catch (Exception& e) {
        const FtpFailure failure = ClassifyFtpFailure(e, *Connection);
        if (Thread->TransfersBegun == begun && failure == FtpFailure::Refused) {
            // Refused before any data moved, in a folder another job of
            // this program has moved away: nothing of ours is there.
            const QString folderNow = MovedAway(platform::ParentPath(destination));
            if (!folderNow.isEmpty()) {
                reply = MovedReason(platform::ParentPath(destination), folderNow);
                return ViaTemp::Moved;
            }
            // Refused before any data moved: the hidden name itself, as on
            // hosts that allow no name beginning with ".", or the folder
            // (the plain store tells). One that was made all the same goes
            // again.
            notes.TempRefused = TFtpEx::ReplyMessage(Connection->LastCmdResult).trimmed();
            if (Remote.Now(temp) == FtpPresence::Present && !RemoveOwnFile(temp)) notes.Hidden << temp;
            return ViaTemp::NotTaken;
        }
        // The local file could not be opened, or the name not sent: no
        // STOR went out, so nothing of ours is on the server.
        if (Thread->TransfersBegun == begun && (failure == FtpFailure::Local || failure == FtpFailure::Unsendable))
            throw;
        // The server ended the session at the store or before its reply
        // came (a NAT's time-out of the idle control connection during a
        // long transfer): nothing but this hidden file of ours has the
        // bytes, whole or not, and a fresh one takes the file again.
        if (again && failure == FtpFailure::Lost && Connection->EndedByServer() && Connection->TransfersAsked != asked
            && notes.UnsureFrom.isEmpty() && !Thread->IsCancelled()) {
            if (!RemoveOwnFile(temp)) notes.Hidden << temp;
            return StoreViaTemp(source, destination, size, replacing, decideAgain, notes, reply, false);
        }
        // Nor where the session was lost (or the user stopped) before the
        // STOR went out: no hidden file was begun, none is named.
        if (Connection->TransfersAsked == asked) {
            e.AddNote(notes.Text());
            throw;
        }
        // A temp whose rename may have been done is named by that note.
        if (notes.UnsureFrom != temp && !RemoveOwnFile(temp)) notes.Hidden << temp;
        e.AddNote(notes.Text());
        throw;
    } catch (...) {
        RemoveOwnFile(temp);
        throw;
    }
    // Not renamed: the old file keeps its mode.
    notes.ModeNotKept.clear();
    // Refused where the hidden file is no more: another job of this program
    // moved it, or its folder, away meanwhile. It stays where it went,
    // named; the server refused no hidden name, so the walk's later files
    // keep that route.
    const QString tempNow = FtpOwnRenames::WhereNow(*Connection, temp, storedAt);
    if (!tempNow.isEmpty() && tempNow != temp) {
        notes.Hidden << tempNow;
        const QString folderNow = MovedAway(platform::ParentPath(destination));
        reply = folderNow.isEmpty() ? MovedReason(temp, tempNow) : MovedReason(platform::ParentPath(destination), folderNow);
        return ViaTemp::Moved;
    }
    // Another program moved the folder away (or removed it): the hidden
    // file went with it, to where this one cannot tell. It is named as it
    // was stored; nothing more is stored in that folder.
    if (FolderWentAway(destination, reply)) {
        notes.WentAway = temp;
        return ViaTemp::Moved;
    }
    if (!RemoveOwnFile(temp)) {
        notes.Hidden << temp;
        keepsHidden_ = true;
    }
    return ViaTemp::NotTaken;
}

bool TDirFtpUpload::Store(const QString& source, QString& destination, std::int64_t size, bool& replacing,
                          const DecideAgain& decideAgain, QString& reply)
{
    Notes notes;
    const bool viaTemp = replacing ? !(inPlaceForAll_ && keepsHidden_) : !newNamesDirect_;
    // The hidden name was refused here: the plain store tells whether the
    // server refuses that name or the folder.
    bool hiddenRefused = false;
    if (viaTemp) {
        switch (StoreViaTemp(source, destination, size, replacing, decideAgain, notes, reply)) {
        case ViaTemp::Stored:
            Remote.StoredFile(destination);
            reply = FtpWithNote(reply, notes.Text());
            return true;
        case ViaTemp::Kept:
            // The conflict step's note is on the line already.
            if (!notes.Text().isEmpty()) Log->Append(notes.Text());
            reply.clear();
            return false;
        case ViaTemp::Moved:
            FailItem(*Thread, reply + notes.Text());
            reply.clear();
            return false;
        case ViaTemp::NotTaken:
            break;
        }
        // Stopped while the hidden file was removed: no other way of
        // storing begins.
        Thread->CheckStop<FtpStopped>(msg::AbortAll + notes.Text());
        hiddenRefused = !notes.TempRefused.isEmpty();
        // A rename onto a name found free refused: this server does not take
        // the file that way here, and the walk's later new names go straight
        // onto their names, as a plain STOR does. One refused over a file
        // that stands there (another user's, in a folder with the sticky
        // bit) speaks of that file alone.
        if (!hiddenRefused && !replacing) newNamesDirect_ = true;
    }
    // Right before a store straight onto a name, it is looked at again, as
    // before a rename: found free, another client may have stored there
    // since the folder's listing; chosen to be replaced, what the rules
    // judged there may have changed, also while the question below waited.
    const FtpPutInPlace::StillJudged still = [this](const QString& to) {
        return untold_.StillAsJudged(*Connection, Remote, to, *Log);
    };
    for (QString askedOf;;) {
        if (!Placer.LookAgain(destination, replacing, decideAgain, BusyName(), QString(), still)) {
            if (!notes.Text().isEmpty()) Log->Append(notes.Text());
            reply.clear();
            return false;
        }
        if (!replacing || inPlaceForAll_ || askedOf == destination) break;
        // Straight onto the old file, which a broken transfer leaves cut:
        // only with the user's word.
        const int answer = Thread->AskStoreInPlace(destination);
        if (answer == mr::Cancel) throw FtpStopped(msg::AbortAll + notes.Text());
        if (answer == mr::No) {
            // The file is not stored: the item failed, as the question says.
            FailItem(*Thread, QStringLiteral("中止:一時ファイルからの置き換えができません") + notes.Text());
            return false;
        }
        if (answer == mr::YesToAll) inPlaceForAll_ = true;
        askedOf = destination;
        untold_.Waited();
    }
    const std::int64_t begun = Thread->TransfersBegun;
    try {
        SendLocal(source, destination);
    } catch (Exception& e) {
        if (Thread->TransfersBegun == begun && ClassifyFtpFailure(e, *Connection) == FtpFailure::Refused) {
            const QString why = FtpWithNote(e.Message(), notes.Text());
            // Refused under its plain name too, in a folder whose MKD was
            // refused: most likely it is not there, and nothing more is
            // tried in it.
            if (hiddenRefused && Remote.MayBeMissing(platform::ParentPath(destination))) {
                FolderTakesNoStore(destination, why);
                reply.clear();
                return false;
            }
            if (FolderWentAway(destination, reply)) {
                FailItem(*Thread, reply + QStringLiteral(" (") + why.trimmed() + QLatin1Char(')'));
                reply.clear();
                return false;
            }
            // The folder is there: the server refuses this name (a host
            // that allows no dot-name, a name its rules forbid) or this
            // file. It fails alone, in the server's words; the walk goes on.
            FailItem(*Thread, why);
            reply.clear();
            return false;
        }
        // A new file the server began is ours: what arrived of it goes
        // again. One refused before it began may be somebody else's.
        if (Thread->TransfersBegun != begun && (replacing || !RemoveOwnFile(destination))) notes.Cut = destination;
        e.AddNote(notes.Text());
        throw;
    }
    // The store's own reply, before OnStored asks anything more.
    reply = TFtpEx::ReplyMessage(Connection->LastCmdResult);
    // The plain name went where the hidden one did not: the server refuses
    // the hidden name, and the walk's later new names go straight.
    if (hiddenRefused) newNamesDirect_ = true;
    Remote.StoredFile(destination);
    OnStored(destination);
    notes.InPlace = replacing;
    reply = FtpWithNote(reply, notes.Text());
    return true;
}

void TDirFtpUpload::OnFile(const platform::FindData& find, QString& source, QString& destination)
{
    Thread->CheckStop<FtpStopped>(msg::AbortAll);
    if (!Filters.FilePasses(find.Name)) return;
    UploadFile(find, source, destination);
    Held.Release();
}

void TDirFtpUpload::HoldName(const QString& path)
{
    Held.Hold(*Connection, path, [this] { Thread->CheckStop<FtpStopped>(msg::AbortAll); });
}

bool TDirFtpUpload::UploadFile(const platform::FindData& find, const QString& source, QString& destination)
{
    if (find.Gone) {
        // Removed by another program before the walk could look at it:
        // nothing of it is made on the server.
        Log->BeginItem(QStringLiteral("FtpUpload"), find.Name);
        FailItem(*Thread, platform::GoneEntryError(source));
        return false;
    }
    // Nothing more is tried in a folder that took no store, or was moved away.
    if (Declines(QStringLiteral("FtpUpload"), find.Name, destination)) return false;
    const RemoteFolder folder =
        Thread->Options.NoMakeEmptyDir ? MakeMissingRemoteFolders(*Connection, Remote, *Thread, source, destination) : RemoteFolder::There;

    Log->BeginItem(QStringLiteral("FtpUpload"), find.Name);
    Thread->SetStatusText(find.Name, true);
    if (folder == RemoteFolder::Blocked) {
        FailItem(*Thread, FolderNotMade(Remote, platform::ParentPath(destination), FolderNotMadeReason()));
        return false;
    }
    try {
        // The last destination looked at is there, or may be: the server
        // cannot tell of every name.
        bool replacing = false;
        untold_ = {};
        const DestinationLookup lookup = [this, &replacing](const QString& path, platform::FindData& out) {
            HoldName(path);
            // A new name goes up under a hidden one first, which FileNow weighs the name's answers against.
            const FtpStoreRoute route = newNamesDirect_ ? FtpStoreRoute::Direct : FtpStoreRoute::ViaOwnFile;
            const FtpPresence found = Remote.FindForFile(path, out, &Held, route);
            return replacing = untold_.Looked(found, out);
        };
        // Kept where nothing told whether a file stands there: the item
        // says why, and does not read as done.
        const auto kept = [&] {
            untold_.Kept(*Thread, FtpUntoldName::WhyKept(Remote, destination, FolderNotMadeReason(),
                                                         QStringLiteral("同名のファイルがあるか確かめられないため保存しません")));
            return false;
        };
        const auto decide = [&](QString& path) {
            const RememberedChoice choice{Thread->Options.ConfrictMode, Thread->LastAnswer};
            const ConflictDecision d = CheckDestinationConflict(find, path, choice, *Thread, u'/', lookup);
            untold_.Decided(d);
            return ApplyConflictDecision(d, Log, Thread->Options.ConfrictMode, Thread->LastAnswer, &path);
        };
        if (!decide(destination)) return kept();

        QString reply;
        if (!Store(source, destination, static_cast<std::int64_t>(find.Size), replacing, decide, reply)) return kept();
        if (!Thread->IsCancelled()) Log->Success(reply);
        return true;
    } catch (const Exception& e) {
        // A name that cannot be sent, or a local file that cannot be read,
        // is this file's failure alone; the walk goes on.
        const FtpFailure failure = ClassifyFtpFailure(e, *Connection);
        if (failure != FtpFailure::Unsendable && !(failure == FtpFailure::Local && dynamic_cast<const OsError*>(&e)))
            throw;
        FailItem(*Thread, e);
        return false;
    }
}

bool TDirFtpUpload::OnEnterDir(const platform::FindData& find, QString& source, QString& destination)
{
    Thread->CheckStop<FtpStopped>(msg::AbortAll);
    if (!Filters.DirPasses(find.Name)) return false;
    if (find.Gone) {
        PassOverUnlistedFolder(*Thread, source, platform::GoneEntryError(source));
        return false;
    }
    return EnterFolder(source, destination);
}

bool TDirFtpUpload::EnterFolder(const QString& source, const QString& destination)
{
    if (Declines(QStringLiteral("FtpMakeDir"), destination, destination)) return false;
    entered_[destination] = FtpOwnRenames::Now();
    if (!Thread->Options.NoMakeEmptyDir
        && MakeRemoteFolder(*Connection, Remote, *Thread, destination) == RemoteFolder::Blocked) {
        if (Remote.NameRefusal(destination).isEmpty()) return false;
        // The server refuses the folder's name: each entry in it fails with
        // that reason, and none is asked about.
        closedFolders_.emplace(destination, FolderNotMade(Remote, destination, FolderNotMadeReason()));
    }
    enteredSource_ = source;
    enteredDestination_ = destination;
    Thread->AddTotalSize(1);
    return true;
}

void TDirFtpUpload::FindFirstInDir(const QString& folder, TSearchRecWin& rec)
{
    try {
        TDirSearchWinToFtp::FindFirstInDir(folder, rec);
    } catch (...) {
        if (folder != enteredSource_) throw;
        // Nothing of the folder was read: nothing of it is on the server.
        HoldName(enteredDestination_);
        const auto release = qScopeGuard([this] { Held.Release(); });
        TakeBackRemoteFolder(*Connection, Remote, *Thread, enteredDestination_);
        throw;
    }
}

void TDirFtpUpload::OnLeaveDir(const platform::FindData&, QString&)
{
    Thread->CheckStop<FtpStopped>(msg::AbortAll);
    Thread->AddDoneSize(1);
}
