#pragma once
// Where a modal dialog opens relative to the window that asks for it.
#include "DialogTestUtil.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <optional>

// Shows window active at the main window's first-start size in the screen's
// top left corner, where a dialog in the middle of the screen would stand
// beside it; false when it never became active.
inline bool ShowActiveInTheCorner(QWidget& window)
{
    window.resize(624, 441);
    window.move(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// How far the centre of the modal dialog that ask opens lies from the centre
// of such a window (ShowActiveInTheCorner). The dialog is closed as soon as
// it shows; nullopt when the window never became active.
inline std::optional<QPoint> ModalOffsetOverASmallWindow(const std::function<void()>& ask)
{
    QWidget window;
    if (!ShowActiveInTheCorner(window))
        return std::nullopt;
    QPoint centre;
    OnNextModal([&](QDialog* modal) {
        centre = modal->frameGeometry().center();
        modal->done(0);
    });
    ask();
    return centre - window.frameGeometry().center();
}
