#pragma once
// The window's pictures, all made by the program: tool-bar images from the
// desktop's icon theme where it has a fitting one, else drawn here; the
// function-key pictures and the busy animation are drawn.
#include <QIcon>
#include <QPixmap>
#include <QSize>

// The tool-bar image of an action (by its name); an empty icon when none fits.
QIcon ToolImage(const QString& actionName);
// "F1" ... "F12" on a small key cap.
QIcon FunctionKeyIcon(int key);
// Frame n of the busy animation (frame 0 is the resting picture).
QPixmap BusyAnimationFrame(int n, const QSize& size);
// The program's own icon (window and desktop entry).
QIcon ProgramIcon();
