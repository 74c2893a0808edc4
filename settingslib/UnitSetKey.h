#pragma once
// The shortcut capture dialog of the key-binding editor: one primary and
// three secondary shortcuts, each taken by pressing it in a hot-key field;
// the primary can also be typed as a raw code (decimal or "0x" hex).
#include "controls/DialogForm.h"

class HotKeyEdit;
class LabeledEdit;
class QLabel;
class QPushButton;

class TFormSetKey : public DialogForm {
    Q_OBJECT
public:
    explicit TFormSetKey(QWidget* owner = nullptr);

    // Shows the primary field's code in the edit box ("0x0000" when empty).
    void HotKey1Change();
    // The edit box's text to the primary field (low 16 bits) as soon as it
    // is a number; a text that is none is reported when editing ends, and
    // the primary field keeps its value.
    void LabeledEdit1Change();

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    HotKeyEdit* HotKey1;
    LabeledEdit* LabeledEdit1;
    HotKeyEdit* HotKey2;
    HotKeyEdit* HotKey3;
    HotKeyEdit* HotKey4;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

private:
    void ReportInvalidCode();
};
