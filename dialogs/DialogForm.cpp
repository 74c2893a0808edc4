/*
 * Base dialog that turns rejection into mr::Cancel and, when shown without a parent, centres
 * itself on the active window.
 */
#include "dialogs/DialogForm.h"

#include "foundation/ModalResult.h"

#include <QApplication>
#include <QScreen>
#include <QShowEvent>

DialogForm::DialogForm(QWidget* parent) : QDialog(parent) {}

void DialogForm::reject()
{
    done(mr::Cancel);
}

void DialogForm::showEvent(QShowEvent* event)
{
    // Dialogs are made without owner; centre them on the main window anyway.
    if (!parentWidget() && !event->spontaneous()) {
        // Only a show the program requested is handled, not one the window system sends. The
        // dialog is centred on the active window's frame, with no screen clamping.
        QWidget* main = QApplication::activeWindow();
        if (main && main != this && main->isVisible()) {
            QRect r = frameGeometry();
            r.moveCenter(main->frameGeometry().center());
            move(r.topLeft());
        }
    }
    QDialog::showEvent(event);
}
