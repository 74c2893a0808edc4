#pragma once
// Asks the name of a new folder in a local pane. The caller sets LabelPath
// (text and tooltip) and EditName, and reads EditName and CheckBoxInherit
// after OK.
#include "controls/DialogForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFormMakeDir : public DialogForm {
    Q_OBJECT
public:
    explicit TFormMakeDir(QWidget* owner = nullptr);

    QLabel* LabelPath;
    QLineEdit* EditName;
    QCheckBox* CheckBoxInherit;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

protected:
    // The proposed name opens selected, so typing replaces it.
    void showEvent(QShowEvent* event) override;
};
