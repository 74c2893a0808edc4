/*
 * Adapts the local bulk-modify dialog to an FTP selection. Its attribute and time-stamp groups are
 * hidden, a PermissionGroup with every box grayed takes the first place in the middle row, and the
 * tab order and height are redone. After OK, AskFtpModifyAll reads the permission masks, the
 * rename rule and the three target boxes into the question.
 */
#include "ftp/forms/UnitFtpModifyAll.h"

#include "controls/AttribGroup.h"
#include "controls/TimeStampGroup.h"
#include "foundation/ModalResult.h"
#include "foundation/FtpModifyQuestions.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QList>
#include <QPushButton>

TFormFtpModifyAll::TFormFtpModifyAll(QWidget* owner) : TFormModifyAll(owner)
{
    setObjectName(QStringLiteral("FormFtpModifyAll"));
    // A server has no attributes or time stamps to set here.
    GroupBoxAttrib->hide();
    GroupBoxDateTime->hide();
    GroupBoxPermission = new PermissionGroup(this);
    GroupBoxPermission->SetAllGrayed();
    MiddleRow->insertWidget(0, GroupBoxPermission);
    // The group is made last: its boxes go before the target boxes and OK.
    QWidget* previous = GroupBoxPermission->CheckBoxEtcExec;
    // Each setTabOrder links previous to next, so focus runs from the last permission box through
    // the targets to the buttons.
    const QList<QWidget*> after{CheckBoxSubDir, CheckBoxExecFile, CheckBoxExecDir, ButtonOk, ButtonCancel};
    for (QWidget* next : after) {
        setTabOrder(previous, next);
        previous = next;
    }
    // A rule goes into the shared history only when it is run.
    RecordsRuleWithoutRename = false;
    // Activating the layout first lets sizeHint account for the hidden groups and the new one, so
    // the height fits while the width is kept.
    layout()->activate();
    resize(width(), sizeHint().height());
}

bool TFormFtpModifyAll::IsPermissionChanged() const
{
    return GroupBoxPermission->AnyNotGrayed();
}

unsigned TFormFtpModifyAll::GetPermissionSet() const
{
    return GroupBoxPermission->CheckedBits();
}

unsigned TFormFtpModifyAll::GetPermissionClear() const
{
    return GroupBoxPermission->UncheckedBits();
}

bool AskFtpModifyAll(FtpModifyAllQuestion& q, QWidget* owner)
{
    TFormFtpModifyAll dialog(owner);
    if (dialog.exec() != mr::Ok) return false;
    FtpModifyAllSettings& s = q.Settings;
    s.ChangePermission = dialog.IsPermissionChanged();
    // With every box grayed, both masks are forced to 0, whatever the group returns.
    s.SetMask = s.ChangePermission ? dialog.GetPermissionSet() : 0;
    s.ClearMask = s.ChangePermission ? dialog.GetPermissionClear() : 0;
    s.ChgFName = dialog.ChgFNameCheckBox->isChecked();
    // q.Rule is read only when renaming is on; otherwise it is left untouched.
    if (s.ChgFName) q.Rule = dialog.GetChgFNameRule();
    s.SubDir = dialog.CheckBoxSubDir->isChecked();
    s.ExecFile = dialog.CheckBoxExecFile->isChecked();
    s.ExecDir = dialog.CheckBoxExecDir->isChecked();
    return true;
}
