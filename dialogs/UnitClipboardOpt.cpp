#include "dialogs/UnitClipboardOpt.h"

#include "foundation/ModalResult.h"
#include "dialogs/RadioGroup.h"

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
    RadioGroupOpt->SetItemIndex(0);
    ButtonOk = new QPushButton(QStringLiteral("&OK"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonOk, &QPushButton::clicked, this, [this] { SetModalResult(mr::Ok); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mr::Cancel); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroupOpt);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
