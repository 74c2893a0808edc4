#include "controls/WindowPlacement.h"

#include <QApplication>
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

} // namespace

void CentreFormOn(QWidget* form, const QRect& over)
{
    const QSize size = form->frameGeometry().size();
    // Integer division toward zero, as the placement always did.
    int x = over.left() + (over.width() - size.width()) / 2;
    int y = over.top() + (over.height() - size.height()) / 2;
    if (QScreen* screen = ScreenShowing(over)) {
        const QRect avail = screen->availableGeometry();
        x = std::max(avail.left(), std::min(x, avail.right() + 1 - size.width()));
        y = std::max(avail.top(), std::min(y, avail.bottom() + 1 - size.height()));
    }
    form->move(x, y);
}

QWidget* AskingWindow()
{
    QWidget* w = QApplication::activeWindow();
    while (w && w->windowType() == Qt::Popup)
        w = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    return w;
}

void CentreOnActiveWindow(QWidget* dialog)
{
    QWidget* main = AskingWindow();
    if (main && main != dialog && main->isVisible())
        CentreFormOn(dialog, main->frameGeometry());
}
