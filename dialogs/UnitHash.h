#pragma once
// Asks the hash algorithm and, optionally, the expected values to compare
// with. The caller fills ComboBoxHashType and reads GetHashType and, when
// CheckBoxVerify is ticked, the lines of MemoVerify.
#include "controls/DialogForm.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;

class TFormHash : public DialogForm {
    Q_OBJECT
public:
    explicit TFormHash(QWidget* owner = nullptr);

    // The text of the chosen algorithm; empty when none is chosen.
    QString GetHashType() const;

    QComboBox* ComboBoxHashType;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;
    QCheckBox* CheckBoxVerify;
    QPlainTextEdit* MemoVerify;

public slots:
    void CheckBoxVerifyClick();
};
