#pragma once
// Asks in which form the selected names go to the clipboard: RadioGroupOpt
// item 0 the name, 1 the path as the pane shows it, 2 the file-system path.
#include "controls/DialogForm.h"

class QPushButton;
class RadioGroup;

class TFormClipboardOpt : public DialogForm {
    Q_OBJECT
public:
    explicit TFormClipboardOpt(QWidget* owner = nullptr);

    RadioGroup* RadioGroupOpt;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;
};
