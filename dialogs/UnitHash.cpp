/*
 * Builds the hash dialog: the algorithm box sits beside OK and Cancel on top, with the verify
 * check box and the box for expected values below. The check box's click handler enables that text
 * box and recolours it. The constructor runs the handler once, so the text box starts in the state
 * that matches the check box.
 */
#include "dialogs/UnitHash.h"

#include "foundation/ModalResult.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormHash::TFormHash(QWidget* owner) : DialogForm(owner)
{
    setObjectName(QStringLiteral("FormHash"));
    setWindowTitle(QStringLiteral("ハッシュ値"));
    ComboBoxHashType = new QComboBox(this);
    ComboBoxHashType->setObjectName(QStringLiteral("ComboBoxHashType"));
    // Not editable, so the user can only choose among the items the caller adds. GetHashType then
    // returns one of those items or nothing.
    ComboBoxHashType->setEditable(false);
    ComboBoxHashType->setMinimumWidth(180);
    ButtonOk = NewOkButton(this);
    ButtonCancel = NewCancelButton(this);
    CheckBoxVerify =
        new QCheckBox(QStringLiteral("照合する(ハッシュ値のみを１行ずつ貼ってください)(&P)"), this);
    CheckBoxVerify->setObjectName(QStringLiteral("CheckBoxVerify"));
    MemoVerify = new QPlainTextEdit(this);
    MemoVerify->setObjectName(QStringLiteral("MemoVerify"));
    // Hash lines are long and must stay one per line, so wrapping is off and both scroll bars are
    // always shown.
    MemoVerify->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoVerify->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoVerify->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoVerify->setMinimumSize(440, 160);

    connect(CheckBoxVerify, &QCheckBox::clicked, this, &TFormHash::CheckBoxVerifyClick);

    auto* top = new QHBoxLayout;
    top->addWidget(ComboBoxHashType);
    top->addStretch();
    top->addWidget(ButtonOk);
    top->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(CheckBoxVerify);
    layout->addWidget(MemoVerify);
    // The dialog takes its layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // A new check box is unchecked, so this call starts the memo disabled and in the button
    // colour.
    CheckBoxVerifyClick();
}

QString TFormHash::GetHashType() const
{
    // The index is -1 when the caller added no items or none is chosen, and the result is then
    // empty rather than whatever text the box shows.
    if (ComboBoxHashType->currentIndex() < 0)
        return {};
    return ComboBoxHashType->currentText();
}

void TFormHash::CheckBoxVerifyClick()
{
    const bool on = CheckBoxVerify->isChecked();
    MemoVerify->setEnabled(on);
    // White while it can be typed into, button face while not.
    QPalette pal = MemoVerify->palette();
    // setColor without a colour group sets every group, so the chosen colour shows even while the
    // memo is disabled. Both colours are read from the dialog's Active group.
    pal.setColor(QPalette::Base, on ? palette().color(QPalette::Active, QPalette::Base)
                                    : palette().color(QPalette::Active, QPalette::Button));
    MemoVerify->setPalette(pal);
}
