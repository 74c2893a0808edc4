#pragma once
// TFormTestFtpCmd: sends one raw command at a time over the active pane's
// FTP connection and writes the command, the reply text and the reply code
// to the operation log. The arguments of PASS and ACCT never reach the log,
// neither in the command's line nor in a reply or error that echoes them.
// It neither opens, closes nor frees the connection, and sends nothing while
// a worker holds the connection's shared session.
#include "controls/DialogForm.h"

class LabeledEdit;
class QComboBox;
class QPushButton;
class TFtpEx;

class TFormTestFtpCmd : public DialogForm {
    Q_OBJECT
public:
    TFormTestFtpCmd(QWidget* owner, TFtpEx* connection);

    LabeledEdit* LabeledEditCommand;
    QComboBox* ComboBoxMode;
    QPushButton* ButtonSend;
    QPushButton* ButtonClose;

public slots:
    void ButtonSendClick();

private:
    TFtpEx* Connection;
};

// The command as the log shows it: "PASS" and "ACCT" (any letter case) keep
// their verb, their argument becomes "****".
QString MaskFtpCommand(const QString& command);
// The lines of the server's reply to command as the log shows them: for
// PASS and ACCT, every echo of the argument masked (MaskSecrets in
// ftp/FtpReplyText.h with SecretEcho::Command: whole in any letter case,
// also broken over lines, and all after the verb where the server echoes
// the command cut short). Any other command's lines come back as they are.
QStringList MaskFtpReply(const QString& command, const QStringList& lines);
