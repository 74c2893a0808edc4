/*
 * Builds the transfer-type dialog, a three-item radio group with OK and Cancel, and runs it for a
 * caller that passes the connection's current mode in and gets the choice back only on OK.
 */
#include "ftp/forms/UnitFtpCopyOption.h"

#include "controls/ObjectName.h"
#include "controls/RadioGroup.h"
#include "foundation/ModalResult.h"

#include <QPushButton>
#include <QVBoxLayout>

TFormFtpCopyOption::TFormFtpCopyOption(QWidget* owner) : DialogForm(owner)
{
    setObjectName(QStringLiteral("FormFtpCopyOption"));
    setWindowTitle(QStringLiteral("転送オプション"));
    RadioGroupTransferType = Named(new RadioGroup(QStringLiteral("転送タイプ"),
                                                  {QStringLiteral("全てBINARY転送(&B)"), QStringLiteral("全てASCII転送(&A)"),
                                                   QStringLiteral("拡張子判別転送(&E)")},
                                                  this),
                                   "RadioGroupTransferType");
    // Index 0 is only the starting selection; AskFtpTransferMode replaces it with the caller's
    // mode before showing.
    RadioGroupTransferType->SetItemIndex(0);
    ButtonOk = NewOkButton(this);
    ButtonCancel = NewCancelButton(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroupTransferType);
    layout->addLayout(OkCancelRow(ButtonOk, ButtonCancel));
    // SetFixedSize pins the dialog to its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool AskFtpTransferMode(int& transferMode, QWidget* owner)
{
    TFormFtpCopyOption dialog(owner);
    dialog.RadioGroupTransferType->SetItemIndex(transferMode);
    // Any end other than OK returns before transferMode is written, so the caller's value stays as
    // it was.
    if (dialog.exec() != mr::Ok) return false;
    transferMode = dialog.RadioGroupTransferType->ItemIndex();
    return true;
}
