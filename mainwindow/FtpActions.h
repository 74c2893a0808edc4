#pragma once
// The FTP actions of the window: the command tester on the active pane's
// connection.
#include "mainwindow/ActionGroup.h"

class TFtpActions : public TActionGroup {
public:
    using TActionGroup::TActionGroup;
    void Connect() override;

    // On an FTP pane with a connection: the command tester, modal; on any
    // other pane Exception "FTPサーバーに接続しているペインで実行してください",
    // which the window shows.
    void ActionTestFtpCommandExecute();
};
