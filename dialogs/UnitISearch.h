#pragma once
// Incremental search: every change of the text or of a check box puts the
// target list's cursor on the first entry whose name begins with the text.
#include "controls/DialogForm.h"
#include "dialogs/FileListTarget.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

class TFormISearch : public DialogForm {
    Q_OBJECT
public:
    TFormISearch(QWidget* owner, kelnor::TFileListView* targetList, bool onlyFile, bool ignoreCase);
    // The same over any list that answers the two calls (tests).
    TFormISearch(QWidget* owner, FileListTarget target, bool onlyFile, bool ignoreCase);

    QLineEdit* EditFileName;
    QCheckBox* CheckBoxIC;
    QCheckBox* CheckBoxOnlyFile;
    QPushButton* ButtonOk;

public slots:
    void ControlChange();
    // Esc closes with OK too.
    void reject() override;

private:
    FileListTarget TargetList;
};
