// TCmdFtp's search, modify and bulk modify.
#include "commands/OperationEnd.h"
#include "commands/OperationQueue.h"
#include "filelist/core/FileData.h"
#include "foundation/AppLogs.h"
#include "foundation/FtpModifyQuestions.h"
#include "foundation/Log.h"
#include "foundation/ModalResult.h"
#include "foundation/PathUtil.h"
#include "foundation/UserQuestions.h"
#include "ftp/CmdFtp.h"
#include "ftp/DirSearchFtp.h"
#include "ftp/FtpEx.h"
#include "ftp/FtpModifyAll.h"
#include "ftp/FtpRemoteLookup.h"
#include "ftp/FtpSearch.h"
#include "platform/Exception.h"

#include <QElapsedTimer>

namespace {

// How long the rename of one entry waits for another job to let go of the
// new name.
constexpr qint64 kHeldNameWaitMs = 2000;

bool IsOctalDigits(const QString& text)
{
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < u'0' || c > u'7') return false;
    return true;
}

QString InFolder(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// A link by the pane's listing, or by the listings a walk that changes modes
// reads (the pane's may show a link by its target). Throws the connection's
// errors.
bool IsListedLink(TFtpEx& connection, const QString& folder, const kelnor::FileData& entry)
{
    if (entry.Mode().startsWith(u'l')) return true;
    const FtpEntryKind kind = ftpsearch::CheckedKind(connection, folder, entry.GetName());
    return kind == FtpEntryKind::Link || kind == FtpEntryKind::FolderLink;
}

} // namespace

bool TCmdFtp::Search(bool sync, const QStringList& folders, const FindCriteria* criteria)
{
    return RunWorker(std::make_unique<TFtpSearch>(&RequireConnection(), folders, criteria, CurrentOperationContext()),
                     sync);
}

bool TCmdFtp::Modify(const QString& folder, kelnor::FileData* entry)
{
    if (!Connection || !(Connection->Connected() || Connection->EndedByServer()))
        throw Exception(QStringLiteral("接続していません。更新等で接続してください"));
    if (!entry) return false;
    FtpModifyQuestion q;
    const QString oldName = entry->GetName();
    q.Name = oldName;
    q.Mode = entry->Mode();
    if (Questions().AskFtpModify(q) != mr::Ok) return false;

    OperationName = QStringLiteral("ModifyFtp");
    TLog1 scope(OperationName, OperationLog());
    scope.Start();
    try {
        FtpRemoteLookup lookup(Connection);
        // A name the folder's listing gives two entries, or cannot tell:
        // a command for it could act on the other entry.
        const bool changes = q.PermissionChanged || (q.NameChanged && q.Name != oldName);
        const QString refusal =
            changes ? ftplisting::NameRefusal(lookup.ListedAs(InFolder(folder, oldName))) : QString();
        if (q.PermissionChanged) {
            scope.BeginItem(QStringLiteral("ModifyFtp(Permission)"), oldName);
            if (!refusal.isEmpty()) {
                scope.Fail(refusal);
            } else if (!IsOctalDigits(q.PermissionText)) {
                // Bits the user did not set are unknown: never sent as 0.
                scope.Fail(QStringLiteral("パーミッションが不明なため変更できません"));
            } else {
                try {
                    // A folder the server will not list tells no link
                    // apart: the mode is not sent, as for a link.
                    if (IsListedLink(*Connection, folder, *entry)) {
                        scope.Fail(FtpLinkModeRefusal());
                    } else {
                        Connection->SiteEx(FtpChmodCommand(q.PermissionText, InFolder(folder, oldName)));
                        scope.Success(TFtpEx::ReplyMessage(Connection->LastCmdResult));
                    }
                } catch (const Exception& e) {
                    // A lost session, or one that opens no data connection,
                    // ends the whole change: the rename is not tried on it.
                    const FtpFailure failure = ClassifyFtpFailure(e, *Connection);
                    if (failure == FtpFailure::Lost || failure == FtpFailure::NoData) throw;
                    scope.FailException(e);
                }
            }
        }
        if (q.NameChanged && q.Name != oldName) {
            const QString to = InFolder(folder, q.Name);
            scope.BeginItem(QStringLiteral("ModifyFtp(Rename)"), to);
            if (!refusal.isEmpty()) {
                scope.Fail(refusal);
            } else if (!IsPlainName(q.Name)) {
                scope.Fail(QStringLiteral("ファイル名として使えない名前です: %1").arg(q.Name));
            } else {
                try {
                    // On the GUI thread a name another job holds is waited
                    // for briefly: that job may be waiting for a question.
                    QElapsedTimer waited;
                    waited.start();
                    const auto checkStop = [&waited] {
                        if (waited.elapsed() >= kHeldNameWaitMs)
                            throw Exception(QStringLiteral("ほかの処理がこの名前に保存中のため変更できません"));
                    };
                    ftpmodify::RenameNoReplace(*Connection, lookup, InFolder(folder, oldName), to, checkStop);
                    scope.Success(TFtpEx::ReplyMessage(Connection->LastCmdResult));
                } catch (const Exception& e) {
                    const FtpFailure failure = ClassifyFtpFailure(e, *Connection);
                    if (failure == FtpFailure::Lost || failure == FtpFailure::NoData) throw;
                    scope.FailException(e);
                }
            }
        }
    } catch (const std::exception& e) {
        // A lost session: what it ended fails. Nobody stops a modify, so
        // nothing here reads "中止".
        scope.FailException(e);
    }
    // The entry changed is often a selected one: the pane lists it anew all
    // the same, or it would go on showing the old name.
    if (scope.SuccessCount > 0) EndNotification::FromContext(CurrentOperationContext()).Post(1, true);
    return scope.FailCount == 0;
}

bool TCmdFtp::ModifyAll(bool sync, const QStringList& sources)
{
    TFtpEx& c = RequireConnection();
    FtpModifyAllQuestion q;
    if (Questions().AskFtpModifyAll(q) != mr::Ok) return true;
    const FtpModifyAllSettings& s = q.Settings;
    if (!s.ExecFile && !s.ExecDir) return true;
    if (!s.ChgFName && !s.ChangePermission) return true;
    return RunWorker(std::make_unique<TFtpModifyAll>(&c, sources, s, q.Rule, CurrentOperationContext()), sync);
}
