#include "mainwindow/FtpActions.h"

#include "ftp/FtpPaneListing.h"
#include "mainwindow/ActionDialogs.h"
#include "mainwindow/UnitFrameFileList.h"
#include "platform/Exception.h"

void TFtpActions::ActionTestFtpCommandExecute()
{
    TFtpEx* connection = host_.GetActiveFrame()->FtpListing().FtpConnection.get();
    // Said, not passed over: the menu item is there on every pane.
    if (!connection) throw Exception(QStringLiteral("FTPサーバーに接続しているペインで実行してください"));
    host_.Dialogs().TestFtpCommand(connection);
}

void TFtpActions::Connect()
{
    host_.Handle("ActionTestFtpCommand", [this](TVeskAction*) { ActionTestFtpCommandExecute(); });
}
