#include "ftp/FtpUpload.h"

#include "commands/MissingFolders.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "foundation/PathUtil.h"
#include "ftp/FtpEx.h"
#include "ftp/FtpFindData.h"
#include "platform/Exception.h"

#include <QRandomGenerator>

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

// A server's reply (or a failure's message) with a note of ours after it;
// the reply's own line end goes first, so the note stays on its line.
QString WithNote(QString text, const QString& note)
{
    while (text.endsWith(u'\n') || text.endsWith(u'\r')) text.chop(1);
    return text + note;
}

// Throws e's kind of failure with note added to its message.
[[noreturn]] void ThrowWithNote(const Exception& e, const QString& note)
{
    const QString message = WithNote(e.Message(), note);
    if (dynamic_cast<const FtpTimeoutError*>(&e)) throw FtpTimeoutError(message);
    if (dynamic_cast<const FtpTransportError*>(&e)) throw FtpTransportError(message);
    throw Exception(message);
}

QString LeftOnServer(const QString& names)
{
    return QStringLiteral(" (サーバーに一時ファイルが残っています: ") + names + QLatin1Char(')');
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
        if (walker.ListFailures() > 0) Succeeded = false;
    });
}

void TFtpUpload::Report(std::int64_t total, std::int64_t done)
{
    if (CopyProgressRoutine(total, done, total, done, 1, 0, -1, -1, this) != 0) throw Exception(msg::AbortAll);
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
    : TDirSearchWinToFtp(thread->Log.get(), connection), Thread(thread), Filters(thread->Criteria), Remote(connection)
{
    Thread->AddTotalSize(1);
    if (TLog* log = Thread->Context().Log)
        log->Info(FindCriteria::ToText(&Thread->Criteria) + QStringLiteral(", ") + optionText);
}

TDirFtpUpload::~TDirFtpUpload() { Thread->AddDoneSize(1); }

void TDirFtpUpload::CheckCancel() const
{
    if (Thread->IsCancelled()) throw Exception(msg::AbortAll);
}

void TDirFtpUpload::MakeRemoteDir(const QString& path)
{
    Log->BeginItem(QStringLiteral("FtpMakeDir"), path);
    try {
        Connection->MakeDirEx(path);
        Log->Success(TFtpEx::ReplyMessage(Connection->LastCmdResult));
    } catch (const FtpTransportError&) {
        throw;
    } catch (const Exception&) {
        // An existing folder is used as it is; anything else shows when its
        // files are stored.
    }
}

void TDirFtpUpload::MakeMissingFolders(const QString& source, const QString& destination)
{
    ::MakeMissingFolders(
        source, destination, [this](const QString& folder) { return Connection->ChangeDirTest(folder); },
        [this](const QString&, const QString& folder) {
            MakeRemoteDir(folder);
            return true;
        });
}

bool TDirFtpUpload::RemoveOwnFile(const QString& path)
{
    try {
        if (!Connection->Connected()) return false;
        Connection->DeleteEx(path);
        return true;
    } catch (const std::exception&) {
        // Refused: nothing is left when the server knows no such file (a
        // refused STOR made none).
        try {
            return Connection->Connected() && Connection->SizeEx(path) < 0;
        } catch (const std::exception&) {
            return false;
        }
    }
}

bool TDirFtpUpload::PutInPlace(const QString& temp, const QString& destination, QString& left)
{
    try {
        Connection->RenameEx(temp, destination, false);
        return true;
    } catch (const FtpTransportError&) {
        throw;
    } catch (const Exception&) {
        // Refused: either this user may not rename, or the server renames
        // onto no existing file.
    }
    if (Remote.SizeNow(destination) < 0) return false;
    // The old file steps aside rather than going first: until the new one
    // has its name, the old one can still come back.
    const QString aside = HiddenBeside(destination, "old");
    try {
        Connection->RenameEx(destination, aside, false);
    } catch (const FtpTransportError&) {
        left = temp + QStringLiteral(", ") + aside;
        throw;
    } catch (const Exception&) {
        return false;
    }
    try {
        Connection->RenameEx(temp, destination, false);
    } catch (const std::exception&) {
        try {
            Connection->RenameEx(aside, destination, false);
        } catch (const std::exception&) {
            left = temp + QStringLiteral(", ") + aside;
        }
        throw;
    }
    try {
        Connection->DeleteEx(aside);
    } catch (const std::exception&) {
        left = aside;
    }
    return true;
}

QString TDirFtpUpload::Store(const QString& source, const QString& destination, bool replacing)
{
    QString left;
    if (!storeDirect_) {
        const QString temp = HiddenBeside(destination, "up");
        try {
            Connection->PutEx(source, temp, false);
            const QString reply = TFtpEx::ReplyMessage(Connection->LastCmdResult);
            if (PutInPlace(temp, destination, left)) {
                Remote.Stored(destination);
                return left.isEmpty() ? reply : WithNote(reply, LeftOnServer(left));
            }
        } catch (const Exception& e) {
            // The failure's own line says what it left behind.
            if (!left.isEmpty()) ThrowWithNote(e, LeftOnServer(left));
            if (RemoveOwnFile(temp)) throw;
            ThrowWithNote(e, LeftOnServer(temp));
        } catch (...) {
            if (left.isEmpty()) RemoveOwnFile(temp);
            throw;
        }
        // This server does not rename here: the rest is stored straight
        // onto its name, as a plain STOR does.
        storeDirect_ = true;
        if (!RemoveOwnFile(temp)) left = temp;
    }
    const std::int64_t begun = Thread->TransfersBegun;
    try {
        Connection->PutEx(source, destination, false);
    } catch (const Exception& e) {
        // A new file the server began is ours: what arrived of it goes
        // again. One refused before it began may be somebody else's.
        if (replacing || Thread->TransfersBegun == begun || RemoveOwnFile(destination)) throw;
        ThrowWithNote(e, QStringLiteral(" (途中までのファイルがサーバーに残っています: ") + destination + QLatin1Char(')'));
    }
    Remote.Stored(destination);
    const QString reply = TFtpEx::ReplyMessage(Connection->LastCmdResult);
    return left.isEmpty() ? reply : WithNote(reply, LeftOnServer(left));
}

void TDirFtpUpload::OnFile(const platform::FindData& find, QString& source, QString& destination)
{
    CheckCancel();
    if (!Filters.FilePasses(find.Name)) return;
    UploadFile(find, source, destination);
}

bool TDirFtpUpload::UploadFile(const platform::FindData& find, const QString& source, QString& destination)
{
    if (Thread->Options.NoMakeEmptyDir) MakeMissingFolders(source, destination);

    Log->BeginItem(QStringLiteral("FtpUpload"), find.Name);
    Thread->SetStatusText(find.Name, true);

    const RememberedChoice choice{Thread->Options.ConfrictMode, Thread->LastAnswer};
    bool replacing = false; // the last destination looked at is there
    const ConflictDecision d = CheckDestinationConflict(
        find, destination, choice, *Thread, u'/', [this, &replacing](const QString& path, platform::FindData& out) {
            return replacing = Remote.Find(path, out);
        });
    if (!ApplyConflictDecision(d, Log, Thread->Options.ConfrictMode, Thread->LastAnswer, &destination)) return false;

    const QString reply = Store(source, destination, replacing);
    if (!Thread->IsCancelled()) Log->Success(reply);
    return true;
}

bool TDirFtpUpload::OnEnterDir(const platform::FindData& find, QString&, QString& destination)
{
    CheckCancel();
    if (!Filters.DirPasses(find.Name)) return false;
    EnterFolder(destination);
    return true;
}

void TDirFtpUpload::EnterFolder(const QString& destination)
{
    if (!Thread->Options.NoMakeEmptyDir) MakeRemoteDir(destination);
    Thread->AddTotalSize(1);
}

void TDirFtpUpload::OnLeaveDir(const platform::FindData&, QString&)
{
    CheckCancel();
    Thread->AddDoneSize(1);
}
