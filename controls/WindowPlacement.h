#pragma once
// Where a dialog opens: centred on a window, yet on the screen, its title bar
// within reach however small the window or near the screen's edge it is.
// GUI thread only; no state.
class QRect;
class QWidget;

// Moves form so that its frame is centred on over (the odd pixel right and
// down). A form larger than over sticks out evenly, but never past the
// available area of the screen that shows over (at its centre, or else the
// most of it); where it cannot fit, its top left corner stays on it. Over
// shown on no screen: the form is only centred.
void CentreFormOn(QWidget* form, const QRect& over);

// Moves form so that its frame lies within the available area of the screen
// that shows it (most of it), shortening it first where it is taller than
// that area and its layout allows: for a window that grew, so that its
// buttons stay within reach.
void KeepFormOnScreen(QWidget* form);

// The window a question comes from: the active window, or, while a menu or
// another popup of it is open, the window that popup belongs to; when no
// window is active, the program's main window (the visible QMainWindow);
// null when there is none.
QWidget* AskingWindow();

// Centres dialog on the asking window, when there is one other than dialog.
// Dialogs are made without owner; call this once their size is final.
void CentreOnActiveWindow(QWidget* dialog);
