#pragma once
// TFormFtpModify ("編集"): the name and the nine permission bits of one
// entry of an FTP pane. The dialog talks to no server: it keeps the numeric
// field (four octal digits, the special bits of the entry's mode first) in
// step with the boxes, and remembers whether the user clicked a box. An
// entry listed without Unix mode starts with every box grayed: its digits
// read "?" until the user has chosen all three boxes of the triplet. A link
// (mode "l...") gets no mode: its boxes are disabled.
#include "controls/DialogForm.h"
#include "ftp/forms/PermissionGroup.h"

class LabeledEdit;
class QPushButton;
struct FtpModifyQuestion;

class TFormFtpModify : public DialogForm {
    Q_OBJECT
public:
    explicit TFormFtpModify(QWidget* owner = nullptr);

    // Fills the name and the boxes from the entry; no change yet.
    void SetEntry(const QString& name, const QString& mode);

    // The user clicked a permission box since the dialog was shown.
    bool PermissionChanged = false;

    LabeledEdit* LabeledEditName;
    PermissionGroup* GroupBoxPermission; // holds the nine boxes, CheckBoxOwnerRead ... CheckBoxEtcExec
    LabeledEdit* LabeledEditPermissionValue;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

public slots:
    void CheckBoxPermissionClick();

protected:
    void showEvent(QShowEvent* event) override;
};

// The dialog as TCmdFtp::AskModify: filled from q.Name and q.Mode; true on
// OK with the name, whether it was edited, whether a box was clicked and
// the numeric field in q.
bool AskFtpModify(FtpModifyQuestion& q, QWidget* owner = nullptr);
