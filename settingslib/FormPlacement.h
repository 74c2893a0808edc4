#pragma once
// Placing the settings library's dialogs over the host's window, and
// switching whole groups of controls. GUI thread only; no state.
class QWidget;

// Window placement modes, numbered as the settings library's callers pass
// them.
enum TPosition {
    poDesigned = 0,
    poDefault = 1,
    poDefaultPosOnly = 2,
    poDefaultSizeOnly = 3,
    poScreenCenter = 4,
    poDesktopCenter = 5,   // centre on the whole desktop (all screens)
    poMainFormCenter = 6,  // centre on windowB
    poOwnerFormCenter = 7, // centre on windowA
};

// Centres form on the reference rectangle of position; any other position,
// or a null window, leaves the form where it is. A form larger than the
// rectangle sticks out evenly (the odd pixel right and down), but never past
// the edges of the screen that shows the rectangle.
void CenterFormOnWindow(QWidget* windowA, QWidget* windowB, QWidget* form, int position);

// Sets the enabled state of every control inside control, depth first, each
// child's contents before the child, and of control itself last. Windows
// (dialogs) among the children are left alone.
void SetControlsEnabled(QWidget* control, bool enabled);
