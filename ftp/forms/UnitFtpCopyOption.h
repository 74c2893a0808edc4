#pragma once
// TFormFtpCopyOption: the transfer type asked before every FTP transfer.
// The item index is the connection's TransferMode (0 binary, 1 ASCII,
// 2 by extension).
#include "controls/DialogForm.h"

class RadioGroup;
class QPushButton;

class TFormFtpCopyOption : public DialogForm {
    Q_OBJECT
public:
    explicit TFormFtpCopyOption(QWidget* owner = nullptr);

    RadioGroup* RadioGroupTransferType;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;
};

// The caller's protocol: shows the dialog preset with transferMode (the
// connection's); OK stores the choice there and answers true; any other end
// leaves it unchanged and answers false (start no worker).
bool AskFtpTransferMode(int& transferMode, QWidget* owner = nullptr);
