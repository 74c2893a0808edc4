#include "controls/WindowPlacement.h"

#include <QApplication>
#include <QMainWindow>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// The screen at the centre of r, or else the one that shows the most of it.
QScreen* ScreenShowing(const QRect& r)
{
    if (QScreen* screen = QGuiApplication::screenAt(r.center()))
        return screen;
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect part = screen->geometry().intersected(r);
        const qint64 area = qint64(part.width()) * part.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

// The top left corner of a frame of size at at, moved into avail; where the
// frame cannot fit, its top left corner stays in it.
QPoint PointInto(QPoint at, QSize size, const QRect& avail)
{
    return {std::max(avail.left(), std::min(at.x(), avail.right() + 1 - size.width())),
            std::max(avail.top(), std::min(at.y(), avail.bottom() + 1 - size.height()))};
}

} // namespace

void CentreFormOn(QWidget* form, const QRect& over)
{
    const QSize size = form->frameGeometry().size();
    // Integer division toward zero, as the placement always did.
    QPoint at(over.left() + (over.width() - size.width()) / 2, over.top() + (over.height() - size.height()) / 2);
    if (QScreen* screen = ScreenShowing(over))
        at = PointInto(at, size, screen->availableGeometry());
    form->move(at);
}

void KeepFormOnScreen(QWidget* form)
{
    const QRect frame = form->frameGeometry();
    QScreen* screen = ScreenShowing(frame);
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    if (frame.height() > avail.height()) {
        const int border = frame.height() - form->height();
        form->resize(form->width(), std::max(form->minimumHeight(), avail.height() - border));
    }
    const QPoint at = PointInto(frame.topLeft(), form->frameGeometry().size(), avail);
    if (at != frame.topLeft())
        form->move(at);
}

QWidget* AskingWindow()
{
    QWidget* w = QApplication::activeWindow();
    while (w && w->windowType() == Qt::Popup)
        w = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    if (w)
        return w;
    // Right after one question closes, the window under it is often not
    // active again yet (the desktop hands the activation back late, or not
    // at all): the next question of the same operation opens over the main
    // window, as the first one did, not wherever the desktop puts it.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && qobject_cast<QMainWindow*>(top))
            return top;
    return nullptr;
}

void CentreOnActiveWindow(QWidget* dialog)
{
    QWidget* main = AskingWindow();
    if (main && main != dialog && main->isVisible())
        CentreFormOn(dialog, main->frameGeometry());
}
