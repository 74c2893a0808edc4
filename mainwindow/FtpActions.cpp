#include "mainwindow/FtpActions.h"

#include "mainwindow/ActionDialogs.h"
#include "mainwindow/UnitFrameFileList.h"

void TFtpActions::ActionTestFtpCommandExecute()
{
    TFrameFileList* frame = host_.GetActiveFrame();
    if (!frame->FtpConnection) return;
    host_.Dialogs().TestFtpCommand(frame->FtpConnection.get());
}

void TFtpActions::Connect()
{
    host_.Handle("ActionTestFtpCommand", [this](TVeskAction*) { ActionTestFtpCommandExecute(); });
}
