#include "ftp/FtpMakeDir.h"

#include "commands/MissingFolders.h"
#include "foundation/Log.h"
#include "ftp/FtpEx.h"
#include "ftp/FtpRemoteLookup.h"
#include "platform/Exception.h"

#include <QRegularExpression>

namespace {

// "550 File exists.", "550 Directory already exists", "521 ... exists":
// the server's own word that the name is taken.
bool SaysExists(const TIdReplyRFC& reply)
{
    static const QRegularExpression exists(QStringLiteral("\\bexists\\b"), QRegularExpression::CaseInsensitiveOption);
    return reply.NumericCode == 521 || exists.match(reply.Text.join(u' ')).hasMatch();
}

} // namespace

bool MakeRemoteFolder(TFtpEx& connection, FtpRemoteLookup& remote, TLog1& log, const QString& path)
{
    log.BeginItem(QStringLiteral("FtpMakeDir"), path);
    try {
        connection.MakeDirEx(path);
    } catch (const FtpTransportError&) {
        throw;
    } catch (const Exception& e) {
        if (RefusedByServer(e, connection) && (SaysExists(connection.LastCmdResult) || connection.ChangeDirTest(path))) {
            remote.FolderThere(path);
            log.Append(QStringLiteral("既存のフォルダを使います: ") + e.Message().simplified());
            return true;
        }
        log.FailException(e);
        return false;
    }
    log.Success(TFtpEx::ReplyMessage(connection.LastCmdResult));
    remote.Stored(path);
    remote.FolderThere(path);
    return true;
}

bool MakeMissingRemoteFolders(TFtpEx& connection, FtpRemoteLookup& remote, TLog1& log, const QString& source,
                              const QString& destination)
{
    bool made = true;
    ::MakeMissingFolders(
        source, destination, [&](const QString& folder) { return connection.ChangeDirTest(folder); },
        [&](const QString&, const QString& folder) { return made = MakeRemoteFolder(connection, remote, log, folder); });
    return made;
}
