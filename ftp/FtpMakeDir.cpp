#include "ftp/FtpMakeDir.h"

#include "commands/CopyConflict.h"
#include "commands/MissingFolders.h"
#include "commands/OperationEnd.h"
#include "foundation/Log.h"
#include "ftp/FtpEx.h"
#include "ftp/FtpRefusal.h"
#include "ftp/FtpRemoteLookup.h"
#include "platform/Exception.h"
#include "platform/FindFile.h"
#include "platform/PathParts.h"

QString FileHoldsFolderName(const QString& folder)
{
    return QStringLiteral("同名のファイルがあるためフォルダを作れません: ") + folder;
}

QString FolderNotMade(const FtpRemoteLookup& remote, const QString& folder, const QString& why)
{
    const QString refused = remote.NameRefusal(folder);
    return refused.isEmpty() ? why : why + QStringLiteral(" (") + refused + QLatin1Char(')');
}

RemoteFolder MakeRemoteFolder(TFtpEx& connection, FtpRemoteLookup& remote, TFileOperationThread& worker,
                              const QString& path)
{
    TLog1& log = *worker.Log;
    log.BeginItem(QStringLiteral("FtpMakeDir"), path);
    try {
        connection.MakeDirEx(path);
    } catch (const Exception& e) {
        const FtpFailure failure = ClassifyFtpFailure(e, connection);
        if (failure == FtpFailure::Unsendable) {
            FailItem(worker, e);
            return RemoteFolder::Blocked;
        }
        if (failure != FtpFailure::Refused) throw;
        const FtpRefusal words = RefusalOf(connection.LastCmdResult.Text, path);
        // Inside a folder nothing has shown there yet, a refusal is most
        // likely that folder's: every question after it would only be
        // refused too (and some servers answer a refused CWD slowly).
        if (remote.MayBeMissing(platform::ParentPath(path))) {
            remote.MkdRefused(path, words);
            FailItem(worker, e);
            return RemoteFolder::Unsure;
        }
        const QString reply = e.Message().simplified();
        // "550 File exists." is said of a file too: only a folder takes CWD.
        if (connection.ChangeDirTest(path)) {
            remote.FolderThere(path);
            log.Append(QStringLiteral("既存のフォルダを使います: ") + reply);
            return RemoteFolder::There;
        }
        // Where only a refusal showed something there (no size, no time),
        // it may be the very folder, which the user may not read: as where
        // nothing told.
        platform::FindData found;
        if (remote.Find(path, found) == FtpPresence::Present && !NothingKnownOf(found)) {
            if (!(found.Attributes & platform::FILE_ATTRIBUTE_DIRECTORY)) {
                FailItem(worker, FileHoldsFolderName(path) + QStringLiteral(" (") + reply + QLatin1Char(')'));
                return RemoteFolder::Blocked;
            }
            // Listed as a folder that takes no CWD (a drop box).
            remote.FolderThere(path);
            log.Append(QStringLiteral("既存のフォルダを使います: ") + reply);
            return RemoteFolder::There;
        }
        if (words == FtpRefusal::NameRefused) {
            // The host refuses the folder's name itself (a dot-name where
            // none is allowed): nothing can be stored in it, and nothing in
            // it is asked about, nor the folder again.
            FailItem(worker, e);
            remote.NameRefused(path, reply);
            return RemoteFolder::Blocked;
        }
        // A refusal alone proves nothing: a folder the listing leaves out
        // may refuse MKD and CWD and still take STOR. Only where the
        // server vouches that nothing stands there are its names absent;
        // where it says it exists, it is there, though nothing shows it.
        remote.MkdRefused(path, words);
        FailItem(worker, e);
        return RemoteFolder::Unsure;
    }
    log.Success(TFtpEx::ReplyMessage(connection.LastCmdResult));
    remote.FolderMade(path);
    return RemoteFolder::There;
}

RemoteFolder MakeMissingRemoteFolders(TFtpEx& connection, FtpRemoteLookup& remote, TFileOperationThread& worker,
                                      const QString& source, const QString& destination)
{
    // A folder on the way whose name the host refuses was learnt once:
    // every later file of it is declined without a question (a server may
    // answer each refused CWD slower than the last).
    if (!remote.NameRefusal(platform::ParentPath(destination)).isEmpty()) return RemoteFolder::Blocked;
    RemoteFolder made = RemoteFolder::There;
    ::MakeMissingFolders(
        source, destination,
        [&](const QString& folder) {
            // Asked once per folder: a file after another in it finds it known.
            if (remote.KnownThere(folder)) return true;
            if (!connection.ChangeDirTest(folder)) return false;
            remote.FolderThere(folder);
            return true;
        },
        [&](const QString&, const QString& folder) {
            made = MakeRemoteFolder(connection, remote, worker, folder);
            return made == RemoteFolder::There;
        });
    return made;
}

void TakeBackRemoteFolder(TFtpEx& connection, FtpRemoteLookup& remote, TFileOperationThread& worker,
                          const QString& path)
{
    if (!remote.MadeEmpty(path)) return;
    try {
        connection.RemoveDirEx(path);
    } catch (const Exception& e) {
        // Something came into it meanwhile, or the server keeps it: it
        // stays, and nothing claims otherwise.
        if (ClassifyFtpFailure(e, connection) != FtpFailure::Refused) throw;
        return;
    }
    remote.Removed(path);
    LogTakenBack(worker.Log.get(), path);
}
