/*
 * Builds the single-entry modify dialog: a name field, a PermissionGroup of boxes and a read-only
 * numeric field that mirrors the group's octal text. SetEntry must run before exec: it loads the
 * name and mode, clears the edit's modified flag and PermissionChanged, and disables the group for
 * a link. AskFtpModify hands both change flags and the numeric text back after OK.
 */
#include "ftp/forms/UnitFtpModify.h"

#include "controls/LabeledEdit.h"
#include "foundation/ModalResult.h"
#include "foundation/FtpModifyQuestions.h"

#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFormFtpModify::TFormFtpModify(QWidget* owner) : DialogForm(owner)
{
    setObjectName(QStringLiteral("FormFtpModify"));
    setWindowTitle(QStringLiteral("編集"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    LabeledEditName = new LabeledEdit(QStringLiteral("&Name"), this);
    LabeledEditName->setObjectName(QStringLiteral("LabeledEditName"));
    LabeledEditName->Edit->setObjectName(QStringLiteral("LabeledEditNameEdit"));
    GroupBoxPermission = new PermissionGroup(this);
    LabeledEditPermissionValue = new LabeledEdit(QStringLiteral("&Numeric"), GroupBoxPermission);
    LabeledEditPermissionValue->setObjectName(QStringLiteral("LabeledEditPermissionValue"));
    LabeledEditPermissionValue->Edit->setObjectName(QStringLiteral("LabeledEditPermissionValueEdit"));
    LabeledEditPermissionValue->Edit->setReadOnly(true);
    // The numeric field is written only by code; giving it the button colour as its base marks it
    // as not editable.
    QPalette pal = LabeledEditPermissionValue->Edit->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    LabeledEditPermissionValue->Edit->setPalette(pal);
    GroupBoxPermission->Below()->addWidget(LabeledEditPermissionValue);
    connect(GroupBoxPermission, &PermissionGroup::PermissionClicked, this, &TFormFtpModify::CheckBoxPermissionClick);

    ButtonOk = NewOkButton(this);
    ButtonCancel = NewCancelButton(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabeledEditName);
    layout->addWidget(GroupBoxPermission);
    layout->addStretch();
    layout->addLayout(OkCancelRow(ButtonOk, ButtonCancel));
    resize(360, sizeHint().height());
    // Shows the group's starting state in the numeric field until SetEntry replaces it.
    LabeledEditPermissionValue->setText(GroupBoxPermission->OctalText());
}

void TFormFtpModify::SetEntry(const QString& name, const QString& mode)
{
    LabeledEditName->setText(name);
    // With the flag cleared, isModified() later reports only the user's typing, which AskFtpModify
    // returns as NameChanged.
    LabeledEditName->Edit->setModified(false);
    GroupBoxPermission->SetMode(mode);
    LabeledEditPermissionValue->setText(GroupBoxPermission->OctalText());
    // The operation refuses a link a mode; the boxes say so at once.
    const bool link = mode.startsWith(u'l');
    GroupBoxPermission->setEnabled(!link);
    GroupBoxPermission->setToolTip(link ? FtpLinkModeRefusal() : QString());
    // Reset last, so that filling the boxes above counts as no change.
    PermissionChanged = false;
}

void TFormFtpModify::CheckBoxPermissionClick()
{
    // Any click counts, even one that returns a box to its first state; the flag is never
    // recomputed from the bits.
    PermissionChanged = true;
    LabeledEditPermissionValue->setText(GroupBoxPermission->OctalText());
}

void TFormFtpModify::showEvent(QShowEvent* event)
{
    // FormShow: what the caller put into the boxes is no change.
    if (!event->spontaneous()) PermissionChanged = false;
    DialogForm::showEvent(event);
}

bool AskFtpModify(FtpModifyQuestion& q, QWidget* owner)
{
    TFormFtpModify dialog(owner);
    dialog.SetEntry(q.Name, q.Mode);
    if (dialog.exec() != mr::Ok) return false;
    q.NameChanged = dialog.LabeledEditName->Edit->isModified();
    q.Name = dialog.LabeledEditName->text();
    q.PermissionChanged = dialog.PermissionChanged;
    // The numeric text goes out as shown, so it can hold a "?" digit for a triplet the user left
    // grayed.
    q.PermissionText = dialog.LabeledEditPermissionValue->text();
    return true;
}
