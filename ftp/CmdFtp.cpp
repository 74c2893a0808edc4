#include "ftp/CmdFtp.h"

#include "commands/OperationQueue.h"
#include "ftp/FtpCalcDir.h"
#include "ftp/FtpEx.h"
#include "platform/Exception.h"

TCmdFtp::TCmdFtp(QObject* ownerWindow, QEvent::Type notifyMessage) : TCommand(ownerWindow, notifyMessage) {}

TCmdFtp::~TCmdFtp() = default;

bool TCmdFtp::CalcDir(bool sync, const QStringList& sources)
{
    if (!Connection) throw Exception(QStringLiteral("未サポートです"));
    auto worker = std::make_unique<TFtpCalcDir>(Connection, sources, CurrentOperationContext());
    return RunOperationThread(std::move(worker), sync || Connection->ShareSession);
}
