#include "settingslib/FormPlacement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

QRect ScreenRectOf(const QWidget* window)
{
    if (!window)
        return QRect();
    if (window->isWindow())
        return window->frameGeometry();
    return QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
}

QRect DesktopRect()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry() : QRect();
}

} // namespace

void CenterFormOnWindow(QWidget* windowA, QWidget* windowB, QWidget* form, int position)
{
    if (!form)
        return;
    QRect r;
    switch (position) {
    case poDesktopCenter:
        r = DesktopRect();
        break;
    case poMainFormCenter:
        r = ScreenRectOf(windowB);
        break;
    case poOwnerFormCenter:
        r = ScreenRectOf(windowA);
        break;
    default:
        return;
    }
    if (!r.isValid())
        return;
    const QSize size = form->frameGeometry().size();
    // Integer division toward zero, as the placement always did.
    int x = r.left() + (r.width() - size.width()) / 2;
    int y = r.top() + (r.height() - size.height()) / 2;
    // A dialog larger than a small main window would stick out above the
    // screen, its title bar and tabs out of reach: keep it on the screen
    // that shows the window.
    if (QScreen* screen = QGuiApplication::screenAt(r.center())) {
        const QRect avail = screen->availableGeometry();
        x = std::max(avail.left(), std::min(x, avail.right() + 1 - size.width()));
        y = std::max(avail.top(), std::min(y, avail.bottom() + 1 - size.height()));
    }
    form->move(x, y);
}

void SetControlsEnabled(QWidget* control, bool enabled)
{
    if (!control)
        return;
    const QObjectList& children = control->children();
    // The count is read again on every step: enabling may add or remove
    // children.
    for (qsizetype i = 0; i < children.size(); ++i) {
        auto* child = qobject_cast<QWidget*>(children.at(i));
        if (!child || child->isWindow())
            continue;
        SetControlsEnabled(child, enabled);
    }
    control->setEnabled(enabled);
}
