/*
 * Builds the clipboard-copy format dialog: a three-choice radio group above OK and Cancel, in a
 * layout fixed to its size hint so the window is not resizable.
 */
#include "dialogs/UnitClipboardOpt.h"

#include "foundation/ModalResult.h"
#include "controls/RadioGroup.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFormClipboardOpt::TFormClipboardOpt(QWidget* owner) : DialogForm(owner)
{
    setObjectName(QStringLiteral("FormClipboardOpt"));
    setWindowTitle(QStringLiteral("クリップボードコピー"));
    RadioGroupOpt = new RadioGroup(QString(),
                                   {QStringLiteral("ファイル名のみ(&F)"),
                                    QStringLiteral("ファイル名(パス付き)(&A)"),
                                    QStringLiteral("ファイル名(フルパス付き)(&G)")},
                                   this);
    RadioGroupOpt->setObjectName(QStringLiteral("RadioGroupOpt"));
    // The bare name is preselected, so OK always returns a valid item index.
    RadioGroupOpt->SetItemIndex(0);
    ButtonOk = NewOkButton(this);
    ButtonCancel = NewCancelButton(this);

    auto* buttons = OkCancelRow(ButtonOk, ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroupOpt);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
