#pragma once
// Edits the name, the attributes and the last-write time of one entry. The
// caller fills the controls, and after OK reads IsDateChanged (then the six
// edits as a local time), IsAttribChanged (then the four boxes) and whether
// LabeledEditName was edited by the user (its isModified()).
#include "controls/DialogForm.h"

class AttribGroup;
class LabeledEdit;
class QPushButton;
class TimeStampGroup;

class TFormModify : public DialogForm {
    Q_OBJECT
public:
    explicit TFormModify(QWidget* owner = nullptr);

    bool IsDateChanged() const;
    // The user clicked an attribute box since the dialog was shown.
    bool IsAttribChanged() const { return AttribChanged; }

    LabeledEdit* LabeledEditName;
    AttribGroup* GroupBoxAttrib;
    TimeStampGroup* GroupBoxDateTime;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

public slots:
    void CheckBoxAttribClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool AttribChanged = false;
};
