/*
 * Builds the single-entry edit dialog and keeps one flag of its own: AttribChanged. Any click in
 * the attribute group sets it, and a show started by the program clears it. The date flag is kept
 * by TimeStampGroup and only read here.
 */
#include "dialogs/UnitModify.h"

#include "controls/AttribGroup.h"
#include "controls/LabeledEdit.h"
#include "controls/TimeStampGroup.h"
#include "foundation/ModalResult.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFormModify::TFormModify(QWidget* owner) : DialogForm(owner)
{
    setObjectName(QStringLiteral("FormModify"));
    setWindowTitle(QStringLiteral("編集"));
    // A maximize button and a size grip let this dialog be resized, unlike the dialogs with a
    // fixed size.
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);

    LabeledEditName = new LabeledEdit(QStringLiteral("&Name"), this);
    LabeledEditName->setObjectName(QStringLiteral("LabeledEditName"));
    LabeledEditName->Edit->setObjectName(QStringLiteral("LabeledEditNameEdit"));
    GroupBoxAttrib = new AttribGroup(false, this);
    // Connected to the group's click signal, so values the caller sets in code leave the flag
    // alone.
    connect(GroupBoxAttrib, &AttribGroup::AttribClicked, this, &TFormModify::CheckBoxAttribClick);
    GroupBoxDateTime = new TimeStampGroup(this);

    ButtonOk = NewOkButton(this);
    ButtonCancel = NewCancelButton(this);

    auto* buttons = OkCancelRow(ButtonOk, ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabeledEditName);
    layout->addWidget(GroupBoxAttrib);
    layout->addWidget(GroupBoxDateTime);
    layout->addStretch();
    layout->addLayout(buttons);
    // The width is fixed at 420, and the height comes from the layout's hint, so everything fits
    // at first show.
    resize(420, sizeHint().height());
}

bool TFormModify::IsDateChanged() const
{
    return GroupBoxDateTime->DateChanged;
}

void TFormModify::CheckBoxAttribClick()
{
    AttribChanged = true;
}

void TFormModify::showEvent(QShowEvent* event)
{
    // FormShow: what the caller put into the boxes is no change.
    if (!event->spontaneous())
        AttribChanged = false;
    DialogForm::showEvent(event);
}
