#pragma once
// TCmdFtp: the command backend of FTP panes. The main window owns one
// instance and, before each operation, points it at the pane's connection
// (borrowed from the pane's frame, never owned here) and tells it which
// panes the operation joins.
//
// Until the FTP client is in the tree every operation throws
// Exception("未サポートです"); Connection and Direction are only kept.
#include "commands/Command.h"

class TFtpEx;

class TCmdFtp : public TCommand {
public:
    // Which panes an operation joins. A one-pane operation on an FTP pane is
    // SrcRemote_DstRemote.
    enum class TDirection { None, SrcNormal_DstRemote, SrcRemote_DstNormal, SrcRemote_DstRemote };

    // The main window passes itself and appevent::RefreshPanes.
    TCmdFtp(QObject* ownerWindow, QEvent::Type notifyMessage);
    ~TCmdFtp() override;

    // The connection of the FTP pane the operation concerns; not owned.
    TFtpEx* Connection = nullptr;
    TDirection Direction = TDirection::None;
};
