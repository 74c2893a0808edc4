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

bool TDirFtpUpload::RemoveTemporary(const QString& temp)
{
    try {
        if (!Connection->Connected()) return false;
        Connection->DeleteEx(temp);
        return true;
    } catch (const std::exception&) {
        // Refused: nothing is left when the server knows no such file (a
        // refused STOR made none).
        try {
            return Connection->Connected() && Connection->SizeEx(temp) < 0;
        } catch (const std::exception&) {
            return false;
        }
    }
}

QString TDirFtpUpload::Store(const QString& source, const QString& destination)
{
    const QString temp = CombinePath(Parent(destination),
                                     QStringLiteral(".vesk2-up-%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                        QLatin1Char('0')),
                                     u'/');
    QString reply;
    try {
        Connection->PutEx(source, temp, false);
        reply = TFtpEx::ReplyMessage(Connection->LastCmdResult);
        try {
            Connection->RenameEx(temp, destination, false);
        } catch (const FtpTransportError&) {
            throw;
        } catch (const Exception&) {
            // A server that renames onto no existing file: the old one goes
            // first, now that the new one is complete.
            Connection->DeleteEx(destination);
            Connection->RenameEx(temp, destination, false);
        }
    } catch (const Exception& e) {
        if (RemoveTemporary(temp)) throw;
        // The failure's own line says what it left behind.
        const QString message = e.Message() + QStringLiteral(" (サーバーに一時ファイルが残っています: ") + temp +
                                QLatin1Char(')');
        if (dynamic_cast<const FtpTimeoutError*>(&e)) throw FtpTimeoutError(message);
        if (dynamic_cast<const FtpTransportError*>(&e)) throw FtpTransportError(message);
        throw Exception(message);
    } catch (...) {
        RemoveTemporary(temp);
        throw;
    }
    Remote.Stored(destination);
    return reply;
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
    const ConflictDecision d = CheckDestinationConflict(
        find, destination, choice, *Thread, u'/',
        [this](const QString& path, platform::FindData& out) { return Remote.Find(path, out); });
    if (!ApplyConflictDecision(d, Log, Thread->Options.ConfrictMode, Thread->LastAnswer, &destination)) return false;

    const QString reply = Store(source, destination);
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
