#include "ftp/FtpUpload.h"

#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "foundation/ModalResult.h"
#include "foundation/PathUtil.h"
#include "foundation/UserQuestions.h"
#include "ftp/FtpEx.h"
#include "ftp/FtpFindData.h"
#include "platform/Exception.h"

#include <QRandomGenerator>
#include <algorithm>

namespace {

QString Parent(const QString& path) { return CombinePath(path, QStringLiteral(".."), u'/'); }

// A hidden name beside path for a file of this upload ("up": the new
// contents on their way, "old": a replaced file stepping aside).
QString HiddenBeside(const QString& path, const char* kind)
{
    return CombinePath(Parent(path),
                       QStringLiteral(".vesk2-%1-%2")
                           .arg(QLatin1String(kind))
                           .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')),
                       u'/');
}

// A server's reply with our notes after it; the reply's own line end goes
// first, so the notes stay on its line.
QString WithNote(QString text, const QString& note)
{
    if (note.isEmpty()) return text;
    while (text.endsWith(u'\n') || text.endsWith(u'\r')) text.chop(1);
    return text + note;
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
    if (!Synchronize([&] { result = Questions().AskFtpStoreInPlace(path, &CancelEvent); })) return mr::Cancel;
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
    : TDirSearchWinToFtp(*thread, connection), Thread(thread), Filters(thread->Criteria), Remote(connection)
{
    Thread->AddTotalSize(1);
    if (TLog* log = Thread->Context().Log)
        log->Info(FindCriteria::ToText(&Thread->Criteria) + QStringLiteral(", ") + optionText);
}

TDirFtpUpload::~TDirFtpUpload() { Thread->AddDoneSize(1); }

void TDirFtpUpload::CheckCancel() const
{
    if (Thread->IsCancelled()) throw FtpStopped(msg::AbortAll);
}

RemoteFolder TDirFtpUpload::MakeRemoteDir(const QString& path)
{
    const RemoteFolder made = MakeRemoteFolder(*Connection, Remote, *Log, path);
    if (made != RemoteFolder::There) Thread->Succeeded = false;
    return made;
}

RemoteFolder TDirFtpUpload::MakeMissingFolders(const QString& source, const QString& destination)
{
    const RemoteFolder made = MakeMissingRemoteFolders(*Connection, Remote, *Log, source, destination);
    if (made != RemoteFolder::There) Thread->Succeeded = false;
    return made;
}

QString TDirFtpUpload::Notes::Text() const
{
    QString text;
    if (!TempRefused.isEmpty()) text += QStringLiteral(" (一時ファイル名での保存が拒否されました: ") + TempRefused + QLatin1Char(')');
    if (InPlace) text += QStringLiteral(" (一時ファイルを経由せずに上書きしました)");
    if (!Hidden.isEmpty())
        text += QStringLiteral(" (サーバーに一時ファイルが残っています: ") + Hidden.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (!OldFile.isEmpty()) text += QStringLiteral(" (元のファイルはサーバーに次の名前で残っています: ") + OldFile + QLatin1Char(')');
    if (!OldCopy.isEmpty())
        text += QStringLiteral(" (元のファイルのコピーがサーバーに残っています: ") + OldCopy + QLatin1Char(')');
    if (!Cut.isEmpty()) text += QStringLiteral(" (途中までのファイルがサーバーに残っています: ") + Cut + QLatin1Char(')');
    if (!UnsureFrom.isEmpty())
        text += QStringLiteral(" (名前の変更が済んだか確かめられません: ") + UnsureFrom + QStringLiteral(" → ") + UnsureTo
                + QLatin1Char(')');
    return text;
}

bool TDirFtpUpload::RemoveOwnFileAnew(const QString& path)
{
    TFtpEx session;
    session.Assign(*Connection);
    // After a stop, as short as the stop's own wait for a reply.
    if (Thread->IsCancelled()) session.ReadTimeout = std::min(session.ReadTimeout, kFtpStopGraceMs);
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
    try {
        if (!Connection->Connected()) return RemoveOwnFileAnew(path);
        Connection->DeleteEx(path);
        return true;
    } catch (const std::exception& e) {
        // Refused: nothing is left when the server shows it has no such file
        // now (a refused STOR made none); a name it cannot tell about may stay.
        if (ClassifyFtpFailure(e, *Connection) != FtpFailure::Refused) return false;
        try {
            return Connection->Connected() && Remote.Now(path) == FtpPresence::Absent;
        } catch (const std::exception&) {
            return false;
        }
    }
}

void TDirFtpUpload::Rename(const QString& from, const QString& to, std::int64_t size, Notes& notes)
{
    try {
        try {
            Connection->RenameEx(from, to);
        } catch (const Exception& e) {
            if (ClassifyFtpFailure(e, *Connection) != FtpFailure::Refused) throw;
            // Done all the same only where the new name is seen holding a
            // file of the moved size and the old name is seen gone: a name
            // the listing leaves out is not gone.
            std::int64_t now = -1;
            if (Remote.Now(to, &now) != FtpPresence::Present || (size >= 0 && now != size)
                || Remote.Now(from) != FtpPresence::Absent)
                throw;
        }
    } catch (const Exception& e) {
        // No answer came: the rename may be done or not.
        const FtpFailure failure = ClassifyFtpFailure(e, *Connection);
        if (failure == FtpFailure::Lost || failure == FtpFailure::Stopped) {
            notes.UnsureFrom = from;
            notes.UnsureTo = to;
        }
        throw;
    }
}

bool TDirFtpUpload::PutInPlace(const QString& temp, const QString& destination, std::int64_t size, Notes& notes)
{
    try {
        Rename(temp, destination, size, notes);
        return true;
    } catch (const Exception& e) {
        // Refused: either this user may not rename, or the server renames
        // onto no existing file.
        if (ClassifyFtpFailure(e, *Connection) != FtpFailure::Refused) throw;
    }
    if (Remote.Now(destination) == FtpPresence::Absent) return false;
    // The old file steps aside rather than going first: until the new one
    // has its name, the old one can still come back.
    const QString aside = HiddenBeside(destination, "old");
    try {
        Rename(destination, aside, -1, notes);
    } catch (const Exception& e) {
        // Unanswered: the notes say the step aside may or may not be done.
        if (ClassifyFtpFailure(e, *Connection) != FtpFailure::Refused) throw;
        // A server that copies where it cannot rename leaves the copy
        // behind its refusal.
        if (Remote.Now(aside) == FtpPresence::Present) notes.OldCopy = aside;
        return false;
    }
    try {
        Rename(temp, destination, size, notes);
    } catch (const Exception& e) {
        // Back under its name, unless something took the name meanwhile
        // (another client's file): then it stays aside, named.
        notes.OldFile = aside;
        if (ClassifyFtpFailure(e, *Connection) != FtpFailure::Refused) throw;
        if (Remote.Now(destination) != FtpPresence::Absent) throw;
        try {
            Rename(aside, destination, -1, notes);
        } catch (const Exception&) {
            if (notes.UnsureFrom == aside) notes.OldFile.clear(); // the note on the rename names it
            throw;
        }
        notes.OldFile.clear();
        return false;
    }
    if (!RemoveOwnFile(aside)) notes.Hidden << aside;
    return true;
}

TDirFtpUpload::ViaTemp TDirFtpUpload::StoreViaTemp(const QString& source, QString& destination, std::int64_t size,
                                                   bool replacing, const DecideAgain& decideAgain, Notes& notes,
                                                   QString& reply)
{
    const QString temp = HiddenBeside(destination, "up");
    const std::int64_t begun = Thread->TransfersBegun;
    try {
        SendLocal(source, temp);
        reply = TFtpEx::ReplyMessage(Connection->LastCmdResult);
        OnStored(temp);
        // Another client may have stored this name while ours went up.
        if (!replacing && Remote.Now(destination) != FtpPresence::Absent && !decideAgain(destination)) {
            if (!RemoveOwnFile(temp)) notes.Hidden << temp;
            return ViaTemp::Kept;
        }
        // An ASCII transfer changes the size on the way.
        if (PutInPlace(temp, destination, Connection->TransferType == ftBinary ? size : -1, notes))
            return ViaTemp::Stored;
    } catch (Exception& e) {
        const FtpFailure failure = ClassifyFtpFailure(e, *Connection);
        if (Thread->TransfersBegun == begun && failure == FtpFailure::Refused) {
            // Refused before any data moved: the hidden name itself, as on
            // hosts that allow no name beginning with ".". One that was made
            // all the same goes again.
            notes.TempRefused = TFtpEx::ReplyMessage(Connection->LastCmdResult).trimmed();
            if (Remote.Now(temp) == FtpPresence::Present && !RemoveOwnFile(temp)) notes.Hidden << temp;
            return ViaTemp::NotTaken;
        }
        // The local file could not be opened, or the name not sent: no
        // STOR went out, so nothing of ours is on the server.
        if (Thread->TransfersBegun == begun && (failure == FtpFailure::Local || failure == FtpFailure::Unsendable))
            throw;
        // A temp whose rename may have been done is named by that note.
        if (notes.UnsureFrom != temp && !RemoveOwnFile(temp)) notes.Hidden << temp;
        e.AddNote(notes.Text());
        throw;
    } catch (...) {
        RemoveOwnFile(temp);
        throw;
    }
    if (!RemoveOwnFile(temp)) {
        notes.Hidden << temp;
        keepsHidden_ = true;
    }
    return ViaTemp::NotTaken;
}

bool TDirFtpUpload::Store(const QString& source, QString& destination, std::int64_t size, bool replacing,
                          const DecideAgain& decideAgain, QString& reply)
{
    Notes notes;
    const bool viaTemp = replacing ? !(inPlaceForAll_ && keepsHidden_) : !newNamesDirect_;
    if (viaTemp) {
        switch (StoreViaTemp(source, destination, size, replacing, decideAgain, notes, reply)) {
        case ViaTemp::Stored:
            Remote.Stored(destination);
            reply = WithNote(reply, notes.Text());
            return true;
        case ViaTemp::Kept:
            // The conflict step's note is on the line already.
            if (!notes.Text().isEmpty()) Log->Append(notes.Text());
            reply.clear();
            return false;
        case ViaTemp::NotTaken:
            break;
        }
        // Stopped while the hidden file was removed: no other way of
        // storing begins.
        if (Thread->IsCancelled()) throw FtpStopped(msg::AbortAll + notes.Text());
        if (!notes.TempRefused.isEmpty() && Remote.MayBeMissing(Parent(destination))) {
            // A folder whose MKD was refused took no store either: most
            // likely it is not there, and no other way of storing helps.
            Notes rest = notes;
            rest.TempRefused.clear();
            Log->Fail(notes.TempRefused + rest.Text());
            Thread->Succeeded = false;
            reply.clear();
            return false;
        }
        // This server does not take the file that way here: a new name goes
        // straight onto its name, as a plain STOR does, and so do the walk's
        // later new names.
        newNamesDirect_ = true;
    }
    if (replacing) {
        // Straight onto the old file, which a broken transfer leaves cut:
        // only with the user's word.
        const int answer = inPlaceForAll_ ? mr::YesToAll : Thread->AskStoreInPlace(destination);
        if (answer == mr::Cancel) throw FtpStopped(msg::AbortAll + notes.Text());
        if (answer == mr::No) {
            // The file is not stored: the item failed, as the question says.
            Log->Fail(QStringLiteral("中止:一時ファイルからの置き換えができません") + notes.Text());
            Thread->Succeeded = false;
            return false;
        }
        if (answer == mr::YesToAll) inPlaceForAll_ = true;
    }
    const std::int64_t begun = Thread->TransfersBegun;
    try {
        SendLocal(source, destination);
    } catch (Exception& e) {
        // A new file the server began is ours: what arrived of it goes
        // again. One refused before it began may be somebody else's.
        if (Thread->TransfersBegun != begun && (replacing || !RemoveOwnFile(destination))) notes.Cut = destination;
        e.AddNote(notes.Text());
        throw;
    }
    Remote.Stored(destination);
    OnStored(destination);
    notes.InPlace = replacing;
    reply = WithNote(TFtpEx::ReplyMessage(Connection->LastCmdResult), notes.Text());
    return true;
}

void TDirFtpUpload::OnFile(const platform::FindData& find, QString& source, QString& destination)
{
    CheckCancel();
    if (!Filters.FilePasses(find.Name)) return;
    UploadFile(find, source, destination);
    Held.Release();
}

bool TDirFtpUpload::UploadFile(const platform::FindData& find, const QString& source, QString& destination)
{
    const RemoteFolder folder =
        Thread->Options.NoMakeEmptyDir ? MakeMissingFolders(source, destination) : RemoteFolder::There;

    Log->BeginItem(QStringLiteral("FtpUpload"), find.Name);
    Thread->SetStatusText(find.Name, true);
    if (folder == RemoteFolder::Blocked) {
        Log->Fail(QStringLiteral("フォルダを作れないため保存しません"));
        Thread->Succeeded = false;
        return false;
    }
    try {
        // The last destination looked at is there, or may be: the server
        // cannot tell of every name.
        bool replacing = false;
        const DestinationLookup lookup = [this, &replacing](const QString& path, platform::FindData& out) {
            Held.Hold(*Connection, path, [this] { CheckCancel(); });
            return replacing = Remote.Find(path, out) != FtpPresence::Absent;
        };
        const auto decide = [&](QString& path) {
            const RememberedChoice choice{Thread->Options.ConfrictMode, Thread->LastAnswer};
            const ConflictDecision d = CheckDestinationConflict(find, path, choice, *Thread, u'/', lookup);
            return ApplyConflictDecision(d, Log, Thread->Options.ConfrictMode, Thread->LastAnswer, &path);
        };
        if (!decide(destination)) return false;

        QString reply;
        if (!Store(source, destination, static_cast<std::int64_t>(find.Size), replacing, decide, reply)) return false;
        if (!Thread->IsCancelled()) Log->Success(reply);
        return true;
    } catch (const Exception& e) {
        // A name that cannot be sent, or a local file that cannot be read,
        // is this file's failure alone; the walk goes on.
        const FtpFailure failure = ClassifyFtpFailure(e, *Connection);
        if (failure != FtpFailure::Unsendable && !(failure == FtpFailure::Local && dynamic_cast<const OsError*>(&e)))
            throw;
        Log->FailException(e);
        Thread->Succeeded = false;
        return false;
    }
}

bool TDirFtpUpload::OnEnterDir(const platform::FindData& find, QString&, QString& destination)
{
    CheckCancel();
    if (!Filters.DirPasses(find.Name)) return false;
    return EnterFolder(destination);
}

bool TDirFtpUpload::EnterFolder(const QString& destination)
{
    if (!Thread->Options.NoMakeEmptyDir && MakeRemoteDir(destination) == RemoteFolder::Blocked) return false;
    Thread->AddTotalSize(1);
    return true;
}

void TDirFtpUpload::OnLeaveDir(const platform::FindData&, QString&)
{
    CheckCancel();
    Thread->AddDoneSize(1);
}
