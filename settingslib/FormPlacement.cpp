/*
 * Centres the settings dialogs on a reference rectangle and switches the enabled state of whole
 * control trees. CenterFormOnWindow picks the rectangle by placement mode (desktop, windowB or
 * windowA) and hands it to CentreFormOn. SetControlsEnabled recurses through child widgets.
 */
#include "settingslib/FormPlacement.h"

#include "controls/WindowPlacement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace {

QRect ScreenRectOf(const QWidget* window)
{
    if (!window)
        return QRect();
    // A top-level window is measured with its frame (title bar and borders); a child widget is
    // mapped to global coordinates and keeps its own size.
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
    // A null window, or no primary screen, gives an empty QRect, which is not valid, so the form
    // is left where it is.
    if (!r.isValid())
        return;
    CentreFormOn(form, r);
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
        // Child windows such as dialogs keep their own state.
        if (!child || child->isWindow())
            continue;
        SetControlsEnabled(child, enabled);
    }
    control->setEnabled(enabled);
}
