#include "ftp/CmdFtp.h"

TCmdFtp::TCmdFtp(QObject* ownerWindow, QEvent::Type notifyMessage) : TCommand(ownerWindow, notifyMessage) {}

TCmdFtp::~TCmdFtp() = default;
