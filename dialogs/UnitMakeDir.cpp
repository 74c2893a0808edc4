/*
 * Builds the new-folder dialog: a path label, the name edit, the inherit check box and an
 * OK/Cancel row, stacked in a layout that fixes the dialog's size.
 */
#include "dialogs/UnitMakeDir.h"

#include "foundation/ModalResult.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormMakeDir::TFormMakeDir(QWidget* owner) : DialogForm(owner)
{
    setObjectName(QStringLiteral("FormMakeDir"));
    setWindowTitle(QStringLiteral("MakeDir"));
    // The text is a placeholder until the caller sets the real path.
    LabelPath = new QLabel(QStringLiteral("LabelPath"), this);
    LabelPath->setObjectName(QStringLiteral("LabelPath"));
    // The bounds keep a long path from widening the dialog past 480 pixels.
    LabelPath->setMinimumWidth(320);
    LabelPath->setMaximumWidth(480);
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    CheckBoxInherit = new QCheckBox(QStringLiteral("カレントディレクトリ属性を継承する(&A)"), this);
    CheckBoxInherit->setObjectName(QStringLiteral("CheckBoxInherit"));
    ButtonOk = NewOkButton(this);
    ButtonCancel = NewCancelButton(this);

    auto* buttons = OkCancelRow(ButtonOk, ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelPath);
    layout->addWidget(EditName);
    layout->addWidget(CheckBoxInherit);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormMakeDir::showEvent(QShowEvent* event)
{
    // Runs on every show after the base handler, so a reused dialog starts in the name edit again.
    DialogForm::showEvent(event);
    EditName->setFocus();
    EditName->selectAll();
}
