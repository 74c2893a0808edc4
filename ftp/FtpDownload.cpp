#include "ftp/FtpDownload.h"

#include "commands/MissingFolders.h"
#include "commands/OperationEnd.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "foundation/PathUtil.h"
#include "ftp/FtpEx.h"
#include "ftp/FtpFindData.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/LookedEntry.h"
#include "platform/NativeName.h"
#include "platform/PendingTarget.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>
#include <sys/stat.h>

namespace {

QString RemoteParent(const QString& path) { return CombinePath(path, QStringLiteral(".."), u'/'); }

bool LocalFolderExists(const QString& path)
{
    const std::uint32_t attr = platform::GetFileAttributes(path);
    return attr != platform::INVALID_FILE_ATTRIBUTES && (attr & platform::FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

// --- TFtpDownload ----------------------------------------------------------------------

TFtpDownload::TFtpDownload(TFtpEx* connection, const QStringList& sources, const QStringList& dests,
                           const FindCriteria* criteria, const CopyOptions* options, int lastAnswer,
                           const OperationContext& context)
    : TFtpDownload(connection, QStringLiteral("FtpDownload"), sources, dests, criteria, options, lastAnswer, context)
{
}

TFtpDownload::TFtpDownload(TFtpEx* connection, const QString& operationName, const QStringList& sources,
                           const QStringList& dests, const FindCriteria* criteria, const CopyOptions* options,
                           int lastAnswer, const OperationContext& context)
    : TFtpThread(connection, operationName, context), Sources(sources), Dests(dests), LastAnswer(lastAnswer),
      Criteria(criteria ? *criteria : DefaultOperationCriteria), Options(options ? *options : DefaultCopyOptions)
{
}

TFtpDownload::~TFtpDownload() { TerminateAndWait(); }

void TFtpDownload::Execute()
{
    RunFtpOperation(2, [this] {
        if (Sources.isEmpty()) return;
        TDirFtpDownload walker(this, Connection(), RemoteParent(Sources.first()));
        walker.WalkList(Sources, Dests);
    });
}

void TFtpDownload::Report(std::int64_t total, std::int64_t done)
{
    if (CopyProgressRoutine(total, done, total, done, 1, 0, -1, -1, this) != 0) throw FtpStopped(msg::AbortAll);
}

void TFtpDownload::FtpWorkBegin(TWorkMode, std::int64_t max)
{
    if (max <= 0) max = std::max<std::int64_t>(RemoteSize, 0);
    TransferTotal = max;
    Report(TransferTotal, 0);
}

void TFtpDownload::FtpWork(TWorkMode, std::int64_t count) { Report(TransferTotal, count); }

void TFtpDownload::FtpWorkEnd(TWorkMode)
{
    RemoteSize = 0;
    TransferTotal = 0;
}

// --- TDirFtpDownload -------------------------------------------------------------------

TDirFtpDownload::TDirFtpDownload(TFtpDownload* thread, TFtpEx* connection, const QString& folder)
    : TDirFtpDownload(thread, connection, folder, CopyOptions::ToText(&thread->Options), FtpFolderLinks::AsListed)
{
}

TDirFtpDownload::TDirFtpDownload(TFtpDownload* thread, TFtpEx* connection, const QString& folder,
                                 const QString& optionText, FtpFolderLinks links)
    : TDirSearchFtpToWin(*thread, connection, folder, links), Thread(thread), Filters(thread->Criteria)
{
    Thread->AddTotalSize(1);
    if (TLog* log = Thread->Context().Log)
        log->Info(FindCriteria::ToText(&Thread->Criteria) + QStringLiteral(", ") + optionText);
}

TDirFtpDownload::~TDirFtpDownload() { Thread->AddDoneSize(1); }

void TDirFtpDownload::CheckCancel() const
{
    if (Thread->IsCancelled()) throw FtpStopped(msg::AbortAll);
}

void TDirFtpDownload::CheckPlainName(const QString& action, const QString& name)
{
    if (IsPlainName(name)) return;
    Log->BeginItem(action, name);
    throw DeclinedError(QStringLiteral("ファイル名が不正です"));
}

void TDirFtpDownload::MakeLocalDir(const QString& path)
{
    Log->BeginItem(QStringLiteral("MakeDir"), path);
    platform::MakeDirectory(path);
    Log->Success();
}

void TDirFtpDownload::MakeMissingFolders(const QString& source, const QString& destination)
{
    ::MakeMissingFolders(source, destination, LocalFolderExists, [this](const QString&, const QString& d) {
        try {
            MakeLocalDir(d);
            return true;
        } catch (const Exception&) {
            return false; // the file's step reports
        }
    });
}

void TDirFtpDownload::OnFile(const FtpWalkEntry& find, QString& source, QString& destination)
{
    CheckCancel();
    RunStep(*Thread, [&] {
        CheckPlainName(QStringLiteral("FtpDownload"), find.FileName);
        return Filters.FilePasses(find.FileName) && DownloadFile(find, source, destination);
    });
}

bool TDirFtpDownload::DownloadFile(const FtpWalkEntry& find, const QString& source, QString& destination)
{
    const QString& name = find.FileName;
    // Never entered, and RETR of it could only be refused.
    if (find.IsLink() && ftpsearch::LeadsToFolder(*Connection, find, source)) {
        Log->BeginItem(QStringLiteral("FtpDownload"), name);
        throw DeclinedError(QStringLiteral("フォルダへのリンクのためダウンロードしません"));
    }
    if (Thread->Options.NoMakeEmptyDir) MakeMissingFolders(source, destination);

    Log->BeginItem(QStringLiteral("FtpDownload"), name);
    try {
        return DownloadNamedFile(find, source, destination);
    } catch (const Exception& e) {
        // A listed name that cannot go back to the server: this file fails
        // alone, nothing was sent.
        if (ClassifyFtpFailure(e, *Connection) != FtpFailure::Unsendable) throw;
        Log->FailException(e);
        Thread->Succeeded = false;
        return false;
    }
}

bool TDirFtpDownload::DownloadNamedFile(const FtpListItem& find, const QString& source, QString& destination)
{
    const QString& name = find.FileName;
    std::int64_t size = Connection->SizeEx(source);
    if (size < 0) size = find.Size;
    Thread->RemoteSize = size;
    Thread->SetStatusText(name, true);

    // The remote file as the conflict rules see it; its MDTM is asked for
    // only once a local file is met.
    std::optional<platform::FindData> remote;
    const auto remoteFind = [&]() -> const platform::FindData& {
        if (remote) return *remote;
        remote.emplace();
        const QString text = MdtmTimeText(*Connection, source);
        MakeFtpFindData(*remote, name, text, size, MdtmZoneShift(*Connection));
        if (text.isEmpty())
            remote->CreationTime = remote->LastAccessTime = remote->LastWriteTime =
                ListItemFileTime(find, Connection->TimeZoneMinutes);
        return *remote;
    };
    // What the rules looked at, for the commit: nothing may replace a local
    // file other than the one the user agreed to replace.
    platform::LookedEntry looked;
    const DestinationLookup look = [&looked](const QString& path, platform::FindData& out) {
        looked = {};
        if (!platform::GetFindData(path, out)) return false;
        struct stat st {};
        if (::lstat(platform::ToNativeName(path).c_str(), &st) == 0) looked = platform::LookedAt(st);
        return true;
    };
    platform::ExistingTarget existing = platform::ExistingTarget::Keep;
    // The conflict rules for what stands at destination now; false: the
    // file stays on the server.
    const auto settle = [&] {
        platform::FindData local;
        if (!look(destination, local)) {
            existing = platform::ExistingTarget::Keep;
            return true;
        }
        const RememberedChoice choice{Thread->Options.ConfrictMode, Thread->LastAnswer};
        const ConflictDecision d = CheckDestinationConflict(remoteFind(), destination, choice, *Thread, u'/', look);
        if (!ApplyConflictDecision(d, Log, Thread->Options.ConfrictMode, Thread->LastAnswer, &destination))
            return false;
        existing = d.Existing;
        return true;
    };
    if (!settle()) return false;

    OnTransferBegins(source);
    const bool placed = Connection->GetEx(source, destination, [&](platform::PendingTarget& file) {
        // A name that keeps coming and going fails after a few looks.
        for (int attempt = 0;; ++attempt) {
            const std::string target = platform::ToNativeName(destination);
            // ENOENT: what was looked at is gone, the name is free; 0: the
            // name holds another file, or the one looked at changed.
            int lookedNow = ENOENT;
            if (existing == platform::ExistingTarget::Replace) {
                if (platform::StillLookedEntryAt(AT_FDCWD, target.c_str(), looked)) {
                    file.CommitTo(target, destination);
                    return true;
                }
                lookedNow = errno;
            }
            if (lookedNow == ENOENT) {
                try {
                    file.CommitNew(target, destination);
                    return true;
                } catch (const OsError& e) {
                    if (e.Errno() != EEXIST) throw;
                }
            } else if (lookedNow != 0) {
                throw OsError(lookedNow, destination);
            }
            if (attempt >= 2) throw OsError(EEXIST, destination);
            // Another program put a file there, or changed the one looked
            // at, while this one came: the rules decide about it.
            Log->Append(QStringLiteral("(転送中に転送先のファイルが置かれたか変わりました)"));
            if (!settle()) return false;
        }
    });
    if (!placed) return false;
    if (!Thread->IsCancelled()) Log->Success(TFtpEx::ReplyMessage(Connection->LastCmdResult));
    return true;
}

bool TDirFtpDownload::OnEnterDir(const FtpWalkEntry& find, QString&, QString& destination)
{
    CheckCancel();
    const bool enters = RunStep(*Thread, [&] {
        CheckPlainName(QStringLiteral("MakeDir"), find.FileName);
        return Filters.DirPasses(find.FileName);
    });
    if (enters) EnterFolder(destination);
    return enters;
}

void TDirFtpDownload::EnterFolder(const QString& destination)
{
    if (!Thread->Options.NoMakeEmptyDir) unmade_ = destination;
    Thread->AddTotalSize(1);
}

void TDirFtpDownload::FindFirstInDir(const QString& folder, TSearchRecFtp& rec)
{
    const std::optional<QString> entered = std::exchange(unmade_, std::nullopt);
    const auto make = [&] {
        if (!entered) return;
        try {
            MakeLocalDir(*entered);
        } catch (const Exception&) {
            // An existing folder is used as it is.
        }
    };
    try {
        TDirSearchFtpToWin::FindFirstInDir(folder, rec);
    } catch (const std::exception& e) {
        // A folder the walk itself will not go into (a link back up) gets
        // no copy; one the server would not list is there, and so is its
        // copy, empty, beside the failure that names it.
        if (!IsFtpWalkCut(e)) make();
        throw;
    }
    make();
}

void TDirFtpDownload::OnLeaveDir(const FtpWalkEntry&, QString&)
{
    CheckCancel();
    Thread->AddDoneSize(1);
}
