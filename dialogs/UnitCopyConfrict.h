#pragma once
// TFormCopyConfrict, "同名のファイルが存在します。": what to do with an entry
// whose destination exists. The choice index is the ConfrictMode (0 nothing,
// 1 overwrite, 2 overwrite when newer, 3 rename to EditNewFname). Enter or OK
// answers 6 (this conflict), Shift+Enter 14 (every later one too), Cancel or
// Esc 2. With the rename choice, OK is refused until the new name is a plain
// file name, since it is joined to the destination folder.
#include "controls/DialogForm.h"
#include "platform/FindFile.h"

class QAction;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class RadioGroup;

class TFormCopyConfrict : public DialogForm {
    Q_OBJECT
public:
    TFormCopyConfrict(QWidget* owner, const platform::FindData& source, const platform::FindData& destination);

    RadioGroup* RadioGroupOption;
    QLineEdit* EditNewFname;
    QGroupBox* GroupBoxInfo;
    QPlainTextEdit* MemoInfo;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;
    QAction* ActionOk;
    QAction* ActionOkContinue;

    // Presets the choice (-1: none) as the caller does before showing.
    void SetChoice(int index);

    void RadioGroupOptionClick();
    void ActionOkExecute();
    void ActionOkContinueExecute();

private:
    bool AnswerAllowed() const;
};
