#include "controls/DialogForm.h"

#include "foundation/ModalResult.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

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
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll);
    layout->addWidget(footer);
}

void DialogForm::showEvent(QShowEvent* event)
{
    // Dialogs are made without owner; centre them on the main window anyway.
    if (!parentWidget() && !event->spontaneous()) {
        QWidget* main = QApplication::activeWindow();
        if (main && main != this && main->isVisible()) {
            QRect r = frameGeometry();
            r.moveCenter(main->frameGeometry().center());
            // A dialog taller or wider than a small main window must not
            // start off the screen, its title bar out of reach.
            const QRect screen = main->screen()->availableGeometry();
            r.moveRight(std::min(r.right(), screen.right()));
            r.moveBottom(std::min(r.bottom(), screen.bottom()));
            r.moveLeft(std::max(r.left(), screen.left()));
            r.moveTop(std::max(r.top(), screen.top()));
            move(r.topLeft());
        }
    }
    QDialog::showEvent(event);
}
