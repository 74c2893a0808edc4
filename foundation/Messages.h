#pragma once
// The system's own texts that several subsystems share. A subsystem keeps the
// texts only it uses beside its own code.
#include <QString>

namespace msg {

inline const QString NotSupported = QStringLiteral("未サポートです");
inline const QString Abort = QStringLiteral("中止");
inline const QString AbortAll = QStringLiteral("以降全て中止");
// What stands at a destination changed after the conflict rules looked at
// it: they decide again.
inline const QString DestinationChanged = QStringLiteral("コピー先が変更されました...");

} // namespace msg
