/*
 * Paints a tool button by hand: the style's panel, only when not auto-raised or when hovered or
 * pressed, then the icon and a caption right of it.
 */
#include "mainwindow/FuncKeyButton.h"

#include "foundation/widgets/OwnerDraw.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

void TFuncKeyButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    // The frame only; picture and caption are drawn here.
    if (!autoRaise() || (opt.state & (QStyle::State_MouseOver | QStyle::State_Sunken)))
        p.drawPrimitive(QStyle::PE_PanelButtonTool, opt);
    const QSize image = iconSize();
    // The icon sits 2 pixels from the left, centred vertically.
    const QRect imageRect(2, (height() - image.height()) / 2, image.width(), image.height());
    icon().paint(&p, imageRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    DrawFuncButtonCaption(p, this, imageRect.right());
}
