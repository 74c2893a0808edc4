#pragma once
// Owner-drawn pieces of the main window and the pane frame: status-bar
// panels, tool-bar band backgrounds, function-key button captions and the
// tabs of the bottom page control. GUI thread only.
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;
class QTabWidget;
class QToolButton;
class QWidget;

// The height of one line of text in font, taken over every font such a line
// may use: a Japanese name is drawn from a fallback font whose ascent and
// descent exceed those of a Latin font.
int TextLineHeight(const QFont& font);

// Fills rect with background and draws text in font at x = left + 2,
// y = (rect height - text height) / 2 + 2, counted from the bar's top.
void DrawStatusPanelText(QPainter& painter, const QString& text, const QRect& rect, const QColor& background,
                         const QFont& font);

// Gives a tool-bar band (any widget) a plain background of colour.
void SetCoolBandColor(QWidget* band, const QColor& colour);

// The caption up to, not including, its first "(&": "F5 Copy(&C)" -> "F5 Copy".
QString FuncButtonCaptionText(const QString& caption);
// Draws that text in black (grey for a disabled button), shortened with an
// ellipsis to fit, beside the button's image: the text rectangle is
// the button's bounds with the left edge moved right by imageWidth + 3, the
// top down by 1, right and bottom in by 2; the text starts 1 to the right of
// it, centred vertically. Only plain buttons (not checkable, no menu, not a
// separator) are drawn; returns false for the others.
bool DrawFuncButtonCaption(QPainter& painter, const QToolButton* button, int imageWidth);

// Draws the caption of tab index of a page control (a QTabWidget) centred in
// rect on the active or inactive colour. Returns false, drawing nothing, when
// control is null or no page control.
bool DrawPageControlTab(QPainter& painter, QWidget* control, int index, const QRect& rect, bool active,
                        const QColor& activeColour, const QColor& inactiveColour);
