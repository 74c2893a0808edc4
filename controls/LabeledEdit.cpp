/*
 * Stacks a caption label over a line edit with no margins and 2 pixels between them. The label's
 * mnemonic and the widget's own focus both lead to the edit, and text and setText pass straight
 * through to it.
 */
#include "controls/LabeledEdit.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

LabeledEdit::LabeledEdit(const QString& label, QWidget* parent)
    : QWidget(parent), EditLabel(new QLabel(label, this)), Edit(new QLineEdit(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(EditLabel);
    layout->addWidget(Edit);
    EditLabel->setBuddy(Edit);
    setFocusProxy(Edit);
}

QString LabeledEdit::text() const
{
    return Edit->text();
}

void LabeledEdit::setText(const QString& text)
{
    Edit->setText(text);
}
