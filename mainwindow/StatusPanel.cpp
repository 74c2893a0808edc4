/*
 * Draws the label's text through DrawStatusPanelText instead of QLabel's own painting. Background
 * and FontColor are used only when valid; otherwise the palette's Window and WindowText colours
 * apply.
 */
#include "mainwindow/StatusPanel.h"

#include "foundation/widgets/OwnerDraw.h"
#include "foundation/widgets/GlassForms.h"

#include <QPainter>

TStatusPanel::TStatusPanel(QWidget* parent) : QLabel(parent), PanelFont(parent ? parent->font() : QFont()) {}

QSize TStatusPanel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void TStatusPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor back = Background.isValid() ? Background : palette().color(QPalette::Window);
    if (back == GlassKeyColor())
        back = Qt::transparent;
    p.setPen(FontColor.isValid() ? FontColor : palette().color(QPalette::WindowText));
    DrawStatusPanelText(p, text(), rect(), back, PanelFont);
}
