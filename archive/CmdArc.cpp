#include "archive/CmdArc.h"

#include "foundation/Messages.h"
#include "platform/Exception.h"

TCmdArc::TCmdArc(QObject* ownerWindow, QEvent::Type notifyMessage) : TCommand(ownerWindow, notifyMessage) {}

TCmdArc::~TCmdArc() = default;

void TCmdArc::UnPack(const QStringList&, const QStringList&)
{
    throw Exception(msg::NotSupported);
}

void TCmdArc::Pack(const QString&, const QStringList&, const QString&)
{
    throw Exception(msg::NotSupported);
}
