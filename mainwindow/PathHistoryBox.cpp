#include "mainwindow/PathHistoryBox.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

TPathHistoryBox::TPathHistoryBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    auto* edit = new QLineEdit(this);
    // The combo box connects its own handler of the end of editing in
    // setLineEdit, so it runs between these two.
    connect(edit, &QLineEdit::editingFinished, this, [this] { editEnding_ = true; });
    setLineEdit(edit);
    connect(edit, &QLineEdit::editingFinished, this, [this] { editEnding_ = false; });
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (editEnding_)
            return;
        // The list takes its Enter as a shortcut would; the main window's
        // shortcuts are matched after it, with the focus back in the box.
        QMetaObject::invokeMethod(this, [this, index] { emit Picked(index); }, Qt::QueuedConnection);
    });
}

void TPathHistoryBox::LeaveLater()
{
    QMetaObject::invokeMethod(this, [this] { emit Left(); }, Qt::QueuedConnection);
}

void TPathHistoryBox::focusOutEvent(QFocusEvent* e)
{
    QComboBox::focusOutEvent(e);
    // The box's own list takes the focus while it is open.
    if (e->reason() != Qt::PopupFocusReason)
        LeaveLater();
}

void TPathHistoryBox::keyPressEvent(QKeyEvent* e)
{
    QComboBox::keyPressEvent(e);
    if (e->key() == Qt::Key_Escape)
        LeaveLater();
}
