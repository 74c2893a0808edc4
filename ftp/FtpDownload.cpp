#include "ftp/FtpDownload.h"

#include "commands/MissingFolders.h"
#include "commands/OperationEnd.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "foundation/PathUtil.h"
#include "ftp/FtpEx.h"
#include "ftp/FtpFindData.h"
#include "ftp/FtpPutInPlace.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/LookedEntry.h"
#include "platform/NativeName.h"
#include "platform/OpenFolder.h"
#include "platform/PathParts.h"
#include "platform/PendingTarget.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sys/stat.h>

namespace {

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
        TDirFtpDownload walker(this, Connection(), platform::ParentPath(Sources.first()));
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

void TDirFtpDownload::CheckPlainName(const QString& action, const QString& name)
{
    if (IsPlainName(name)) return;
    Log->BeginItem(action, name);
    throw DeclinedError(QStringLiteral("ファイル名が不正です"));
}

HeldDestination::MakeFolder TDirFtpDownload::MakeLocalDir(const QString& path)
{
    return [this, path](const HeldDestination::Parent& parent, platform::FolderTaken& taken) {
        Log->BeginItem(QStringLiteral("MakeDir"), path);
        std::unique_ptr<platform::OpenFolder> folder;
        try {
            folder = platform::MakeOrOpenFolderIn(parent(), platform::LastPart(path), path, nullptr, taken);
        } catch (const DeclinedError& e) {
            // Not the folder made or looked at: nothing goes into it.
            FailDeclinedItem(*Thread, e);
            throw;
        }
        // An existing folder is used as it is.
        if (taken == platform::FolderTaken::Made)
            Log->Success();
        else if (taken == platform::FolderTaken::Link)
            Log->Append(QStringLiteral("既存のフォルダを使います"));
        return folder;
    };
}

void TDirFtpDownload::MakeChosenFolder(const QString& chosen, const QString& source, const QString& destination)
{
    ::MakeMissingChosenFolder(chosen, source, destination, LocalFolderExists, [this](const QString&, const QString& f) {
        Log->BeginItem(QStringLiteral("MakeDir"), f);
        try {
            platform::MakeDirectory(f);
        } catch (const Exception&) {
            return false; // the file's step reports
        }
        Log->Success();
        return true;
    });
}

void TDirFtpDownload::OnFile(const FtpWalkEntry& find, QString& source, QString& destination)
{
    Thread->CheckStop<FtpStopped>(msg::AbortAll);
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
    if (Thread->Options.NoMakeEmptyDir)
        Dest.Prepare(destination, {}, [&](const QString& chosen) { MakeChosenFolder(chosen, source, destination); });

    Log->BeginItem(QStringLiteral("FtpDownload"), name);
    try {
        // What the program declines (a local folder that is not the one
        // made or looked at) goes to the walk's step: this file fails
        // alone, and stays on the server.
        return DownloadNamedFile(find, source, destination);
    } catch (const Exception& e) {
        // A listed name that cannot go back to the server: this file fails
        // alone, nothing was sent.
        if (ClassifyFtpFailure(e, *Connection) != FtpFailure::Unsendable) throw;
        FailItem(*Thread, e);
        return false;
    }
}

bool TDirFtpDownload::DownloadNamedFile(const FtpListItem& find, const QString& source, QString& destination)
{
    const QString& name = find.FileName;
    // Everything local goes through the folder held, by name.
    const platform::OpenFolder& folder = Dest.Held(destination);
    Placed = {};
    // What the server says the file holds now: the download must bring as
    // much (the listing's size is older, and only shows progress).
    const std::int64_t asked = Connection->SizeEx(source);
    const std::int64_t size = asked < 0 ? find.Size : asked;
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
    mode_t lookedMode = 0;
    const DestinationLookup look = [&looked, &lookedMode, &folder](const QString& path, platform::FindData& out) {
        looked = {};
        if (!platform::GetFindDataAt(folder.Fd(), platform::LastPart(path), out)) return false;
        looked = out.Looked;
        lookedMode = out.Mode;
        return true;
    };
    // What the file replaced had that the new contents do not take.
    QString note;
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
    const QString localName = platform::LastPart(destination);
    const bool placed = Connection->GetEx(source, folder, localName, [&](platform::PendingTarget& file) {
        // A name that keeps coming and going fails after a few looks.
        for (int attempt = 0;; ++attempt) {
            // The rules may have given it another name in the same folder.
            const std::string target = platform::ToNativeName(platform::LastPart(destination));
            // ENOENT: what was looked at is gone, the name is free; 0: the
            // name holds another file, or the one looked at changed.
            int lookedNow = ENOENT;
            if (existing == platform::ExistingTarget::Replace) {
                if (platform::StillLookedEntryAt(folder.Fd(), target.c_str(), looked)) {
                    // The file replaced keeps its ACL (platform/AccessAcl.h).
                    const platform::AclCarried acl = platform::CarryAccessAcl(folder.Fd(), target.c_str(), file.Fd());
                    file.CommitTo(target, destination);
                    Placed = file.Made();
                    if (const QString lost = platform::ReplacedNotKept(lookedMode, acl); !lost.isEmpty())
                        note = QStringLiteral(" (") + lost + QLatin1Char(')');
                    return true;
                }
                lookedNow = errno;
            }
            if (lookedNow == ENOENT) {
                try {
                    file.CommitNew(target, destination);
                    Placed = file.Made();
                    return true;
                } catch (const OsError& e) {
                    if (e.Errno() != EEXIST) throw;
                }
            } else if (lookedNow != 0) {
                throw OsError(lookedNow, destination);
            }
            if (attempt >= 2)
                throw OsError(OsError::WholeMessage{}, EEXIST,
                              QStringList{destination, QStringLiteral("転送先のファイルが転送中に置かれたり変わったりし続けるため、置きませんでした")});
            // Another program put a file there, or changed the one looked
            // at, while this one came: the rules decide about it.
            Log->Append(QStringLiteral("(転送中に転送先のファイルが置かれたか変わりました)"));
            if (!settle()) return false;
        }
    }, asked);
    if (!placed) return false;
    if (!Thread->IsCancelled()) Log->Success(FtpWithNote(TFtpEx::ReplyMessage(Connection->LastCmdResult), note));
    return true;
}

bool TDirFtpDownload::OnEnterDir(const FtpWalkEntry& find, QString&, QString& destination)
{
    Thread->CheckStop<FtpStopped>(msg::AbortAll);
    const bool enters = RunStep(*Thread, [&] {
        CheckPlainName(QStringLiteral("MakeDir"), find.FileName);
        return Filters.DirPasses(find.FileName);
    });
    return enters && EnterFolder(destination);
}

bool TDirFtpDownload::EnterFolder(const QString& destination)
{
    // A folder that cannot be made is entered all the same: its files fail
    // with that error.
    if (!Dest.Enter(destination, MakeLocalDir(destination), !Thread->Options.NoMakeEmptyDir)) return false;
    Thread->AddTotalSize(1);
    return true;
}

void TDirFtpDownload::FindFirstInDir(const QString& folder, TSearchRecFtp& rec)
{
    try {
        TDirSearchFtpToWin::FindFirstInDir(folder, rec);
    } catch (...) {
        // Whatever kept the walk out (the server's refusal or cut, the
        // walk's own bound, a broken connection), the failure names the
        // folder: an empty one beside it would read as its copy.
        LogTakenBack(Log, Dest.Leave({}, HeldDestination::IfMade::RemoveEmpty));
        throw;
    }
}

void TDirFtpDownload::OnLeaveDir(const FtpWalkEntry&, QString&)
{
    Dest.Leave();
    Thread->CheckStop<FtpStopped>(msg::AbortAll);
    Thread->AddDoneSize(1);
}
