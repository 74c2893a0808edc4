#pragma once
// TCmdFtp: the command backend of FTP panes. The main window owns one
// instance and, before each operation, points it at the pane's connection
// (borrowed from the pane's frame, never owned here) and tells it which
// panes the operation joins.
//
// Every operation but CalcDir still throws Exception("未サポートです").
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

    // Sizes the selected remote entries on a worker (TFtpCalcDir). A
    // worker on a shared session always runs behind the progress window.
    bool CalcDir(bool sync, const QStringList& sources) override;

    // The connection of the FTP pane the operation concerns; not owned.
    TFtpEx* Connection = nullptr;
    TDirection Direction = TDirection::None;
};
