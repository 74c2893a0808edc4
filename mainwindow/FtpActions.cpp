#include "mainwindow/FtpActions.h"

#include "ftp/FtpPaneListing.h"
#include "mainwindow/ActionDialogs.h"
#include "mainwindow/UnitFrameFileList.h"

void TFtpActions::ActionTestFtpCommandExecute()
{
    TFtpEx* connection = host_.GetActiveFrame()->FtpListing().FtpConnection.get();
    if (!connection) return;
    host_.Dialogs().TestFtpCommand(connection);
}

void TFtpActions::Connect()
{
    host_.Handle("ActionTestFtpCommand", [this](TVeskAction*) { ActionTestFtpCommandExecute(); });
}
