#include "ftp/FtpModifyAll.h"

#include "commands/OperationEnd.h"
#include "filelist/core/FileData.h"
#include "foundation/FileNameRules.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "foundation/PathUtil.h"
#include "ftp/FtpEx.h"
#include "ftp/FtpNameLock.h"
#include "ftp/FtpOwnRenames.h"
#include "ftp/FtpRemoteLookup.h"
#include "platform/Exception.h"
#include "platform/PathParts.h"

#include <memory>

namespace {

// What stands at a rename's new name, the entry renamed not counted, as
// looked at under the lock that holds the name.
class BesidesSource : public FtpEntryProbe {
public:
    BesidesSource(FtpRemoteLookup& lookup, const QString& source, const FtpNameLock& held)
        : lookup_(lookup), source_(source), held_(held)
    {
    }
    FtpPresence Presence(const QString& path) override { return lookup_.PresenceBesides(path, source_, &held_); }

private:
    FtpRemoteLookup& lookup_;
    const QString source_;
    const FtpNameLock& held_;
};

} // namespace

bool FtpChmodDigits(const QString& mode, unsigned setMask, unsigned clearMask, QString& digits)
{
    setMask &= FtpPermissionBits;
    clearMask &= FtpPermissionBits;
    unsigned bits = 0;
    if (!kelnor::ModeStringToBits(mode, bits)) {
        // Nothing is known of the bits the user left alone.
        if ((setMask | clearMask) != FtpPermissionBits) return false;
        bits = 0;
    }
    bits = (bits & ~clearMask) | setMask;
    digits = kelnor::ModeBitsToOctal(bits);
    return true;
}

QString FtpChmodCommand(const QString& digits, const QString& path)
{
    const bool plain = digits.size() == 4 && digits.startsWith(u'0');
    return QStringLiteral("CHMOD ") + (plain ? digits.mid(1) : digits) + u' ' + path;
}

QString FtpListItemModeText(const FtpListItem& item)
{
    // A link's own bits say nothing of its target, which CHMOD changes.
    if (item.ItemType == ditSymbolicLink) return QString();
    return item.PermissionDisplay();
}

void ftpmodify::RenameNoReplace(TFtpEx& connection, FtpRemoteLookup& lookup, const QString& from, const QString& to,
                                const std::function<void()>& checkStop)
{
    // Held from the look through the rename: another job of this program
    // storing the name waits, or is waited for and then found.
    FtpNameLock held;
    held.Hold(connection, to, checkStop);
    // The lookup finds files past a server without SIZE, and a folder a
    // listing may not show (a server may let a folder be renamed over an
    // empty one) by MLST, or by its own CWD where nothing else tells: no CWD
    // of each new name, which some servers answer slower each time. A new
    // name that differs in case alone is the entry itself to SIZE, MLST and
    // CWD on a server that ignores case: the listing tells.
    BesidesSource probe(lookup, from, held);
    connection.RenameEx(from, to, &probe);
    FtpOwnRenames::Record(connection, from, to);
    lookup.Removed(from);
    lookup.Stored(to);
}

TFtpModifyAll::TFtpModifyAll(TFtpEx* connection, const QStringList& sources, const FtpModifyAllSettings& settings,
                             const ModifyAllParams& rule, const OperationContext& context)
    : TFtpThread(connection, QStringLiteral("FtpModifyAll"), context), Sources(sources), Settings(settings),
      Rule(rule)
{
}

TFtpModifyAll::~TFtpModifyAll() { TerminateAndWait(); }

void TFtpModifyAll::Execute()
{
    RunFtpOperation(1, [this] {
        if (Sources.isEmpty()) return;
        const QString start = platform::ParentPath(Sources.first());
        // The server's refusal of the folder's listing or of a rename ends
        // the change, but nobody stopped it: it reads as the failure it is.
        const auto refused = [this](const Exception& e) {
            return ClassifyFtpFailure(e, *Connection()) == FtpFailure::Refused;
        };
        std::unique_ptr<TDirFtpModifyAll> walker;
        try {
            walker = std::make_unique<TDirFtpModifyAll>(*this, Connection(), start);
        } catch (const Exception& e) {
            if (!refused(e)) throw;
            PassOverUnlistedFolder(*this, start, e);
            return;
        }
        try {
            walker->WalkList(Sources);
        } catch (const Exception& e) {
            if (!refused(e)) throw;
            FailItem(*this, e);
        }
    });
}

TDirFtpModifyAll::TDirFtpModifyAll(TFtpModifyAll& thread, TFtpEx* connection, const QString& folder)
    : TDirSearchFtp(thread, connection, folder, FtpFolderLinks::Checked), Thread(thread), Settings(thread.Settings),
      Rule(thread.Rule)
{
}

bool TDirFtpModifyAll::NewName(const QString& name, QString& result) const
{
    if (!Settings.ChgFName) return false;
    // The same name again is nothing to do.
    return RenameByRule(Rule, name, result) && result != name;
}

void TDirFtpModifyAll::ChangePermission(const FtpWalkEntry& find, const QString& path)
{
    TLog1& log = *Thread.Log;
    log.BeginItem(QStringLiteral("FtpModify(Permission)"), find.FileName);
    // The server's CHMOD follows a link: it would change what the link
    // points at, outside the selection.
    if (find.IsLink()) throw DeclinedError(FtpLinkModeRefusal());
    QString digits;
    if (!FtpChmodDigits(FtpListItemModeText(find), Settings.SetMask, Settings.ClearMask, digits))
        throw DeclinedError(QStringLiteral("パーミッションが不明なため変更できません"));
    try {
        Connection->SiteEx(FtpChmodCommand(digits, path));
        log.Success(TFtpEx::ReplyMessage(Connection->LastCmdResult));
    } catch (const Exception& e) {
        // A stop or a lost session: no later entry could be changed either.
        const FtpFailure failure = ClassifyFtpFailure(e, *Connection);
        if (failure != FtpFailure::Refused && failure != FtpFailure::Unsendable) throw;
        FailItem(Thread, e);
    }
}

void TDirFtpModifyAll::OnFile(const FtpWalkEntry& find, const QString& path)
{
    Thread.SetStatusText(find.FileName, true);
    Thread.CheckStop<FtpStopped>(msg::Abort);
    if (find.IsFolder() ? !Settings.ExecDir : !Settings.ExecFile) return;
    if (!RunStep(Thread, [&] {
            ftpsearch::CheckListedName(*Thread.Log, QStringLiteral("FtpModify"), find);
            return true;
        }))
        return;
    if (Settings.ChangePermission) {
        // A mode the program will not set fails its item alone; the rename
        // still comes.
        RunStep(Thread, [&] {
            ChangePermission(find, path);
            return true;
        });
    }
    QString name;
    if (!NewName(find.FileName, name)) return;
    const QString to = path.left(path.lastIndexOf(u'/')) + u'/' + name;
    // The rule's result names an entry of this folder, nothing else: the
    // entry is declined alone, the rest is renamed.
    if (!IsPlainName(name)) {
        Thread.Log->BeginItem(QStringLiteral("FtpModify(Rename)"), to);
        FailItem(Thread, DeclinedError(QStringLiteral("ファイル名として使えない名前です: %1").arg(name)));
        return;
    }
    RenameFrom.append(path);
    RenameTo.append(to);
}

bool TDirFtpModifyAll::OnEnterDir(const FtpWalkEntry& find, const QString& path)
{
    Thread.CheckStop<FtpStopped>(msg::Abort);
    if (!Settings.SubDir) {
        OnFile(find, path);
        return false;
    }
    // Nor is anything inside changed: its listing may be the other entry's.
    return RunStep(Thread, [&] {
        ftpsearch::CheckListedName(*Thread.Log, QStringLiteral("FtpModify"), find);
        return true;
    });
}

void TDirFtpModifyAll::OnLeaveDir(const FtpWalkEntry& find, const QString& path)
{
    Thread.CheckStop<FtpStopped>(msg::Abort);
    // Everything inside first, as the local bulk modify does: a folder
    // whose new mode takes away its write bit takes no renames after it.
    RunRenames();
    OnFile(find, path);
    RunRenames();
}

void TDirFtpModifyAll::OnFinish()
{
    RunRenames();
}

void TDirFtpModifyAll::RunRenames()
{
    TLog1& log = *Thread.Log;
    // One listing per folder for the renames queued together, where the
    // server has no SIZE.
    FtpRemoteLookup lookup(Connection);
    for (qsizetype i = 0; i < RenameFrom.size(); ++i) {
        Thread.CheckStop<FtpStopped>(msg::Abort);
        log.BeginItem(QStringLiteral("FtpModify(Rename)"), RenameTo[i]);
        // A name taken, or one the server's answers cannot tell of, is
        // declined alone; the server's refusal ends the renames.
        if (RunStep(Thread, [&] {
                ftpmodify::RenameNoReplace(*Connection, lookup, RenameFrom[i], RenameTo[i],
                                           [this] { Thread.CheckStop<FtpStopped>(msg::Abort); });
                return true;
            }))
            log.Success(TFtpEx::ReplyMessage(Connection->LastCmdResult));
    }
    RenameFrom.clear();
    RenameTo.clear();
}
