/*
 * Supplies the dialog base's OK and Cancel buttons, footer row, scrolled body and first placement;
 * every way out ends through done() with a result from ModalResult.h.
 */
#include "controls/DialogForm.h"

#include "controls/WindowPlacement.h"
#include "foundation/ModalResult.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

DialogForm::DialogForm(QWidget* parent) : QDialog(parent) {}

void DialogForm::reject()
{
    done(mr::Cancel);
}

QPushButton* DialogForm::NewOkButton(QWidget* parent, std::function<void()> onOk, const char* name)
{
    auto* button = new QPushButton(QStringLiteral("&OK"), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setDefault(true);
    // onOk is moved into the connection and runs before the dialog ends, while its widgets are
    // still open; an empty one is skipped.
    connect(button, &QPushButton::clicked, this, [this, onOk = std::move(onOk)] {
        if (onOk)
            onOk();
        SetModalResult(mr::Ok);
    });
    return button;
}

QPushButton* DialogForm::NewCancelButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(QStringLiteral("&Cancel"), parent);
    button->setObjectName(QString::fromLatin1(name));
    connect(button, &QPushButton::clicked, this, [this] { SetModalResult(mr::Cancel); });
    return button;
}

QHBoxLayout* DialogForm::OkCancelRow(QPushButton* ok, QPushButton* cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

void DialogForm::SetScrolledBody(QWidget* content, QWidget* footer)
{
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    // No margins or spacing, so the scroll area and footer reach the dialog's edges and meet each
    // other.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll);
    layout->addWidget(footer);
}

void DialogForm::showEvent(QShowEvent* event)
{
    // Shows started by the window system skip the centring, so only a show the program asks for
    // moves an ownerless dialog.
    if (!parentWidget() && !event->spontaneous())
        CentreOnActiveWindow(this);
    QDialog::showEvent(event);
}
