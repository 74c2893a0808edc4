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
    LabelPath = new QLabel(QStringLiteral("LabelPath"), this);
    LabelPath->setObjectName(QStringLiteral("LabelPath"));
    LabelPath->setMinimumWidth(320);
    LabelPath->setMaximumWidth(480);
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    CheckBoxInherit = new QCheckBox(QStringLiteral("カレントディレクトリ属性を継承する(&A)"), this);
    CheckBoxInherit->setObjectName(QStringLiteral("CheckBoxInherit"));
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
    layout->addWidget(LabelPath);
    layout->addWidget(EditName);
    layout->addWidget(CheckBoxInherit);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
