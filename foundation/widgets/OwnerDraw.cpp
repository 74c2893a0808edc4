#include "foundation/widgets/OwnerDraw.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QTabWidget>
#include <QToolButton>

namespace {

// VCL's TextRect: fills the clip rectangle with the brush, then draws the
// text at (x, y) clipped to it.
void TextRect(QPainter& painter, const QRect& clip, int x, int y, const QString& text, const QColor* fill)
{
    painter.save();
    painter.setClipRect(clip);
    if (fill)
        painter.fillRect(clip, *fill);
    const QFontMetrics fm(painter.font());
    painter.drawText(x, y + fm.ascent(), text);
    painter.restore();
}

} // namespace

void DrawStatusPanelText(QPainter& painter, const QString& text, const QRect& rect, const QColor& background,
                         const QFont& font)
{
    painter.setFont(font);
    const int textHeight = QFontMetrics(font).height();
    TextRect(painter, rect, rect.left() + 2, (rect.height() - textHeight) / 2 + 2, text, &background);
}

void SetCoolBandColor(QWidget* band, const QColor& colour)
{
    if (!band)
        return;
    QPalette palette = band->palette();
    palette.setColor(QPalette::Window, colour);
    band->setPalette(palette);
    band->setAutoFillBackground(true);
}

QString FuncButtonCaptionText(const QString& caption)
{
    const qsizetype mark = caption.indexOf(QStringLiteral("(&"));
    return mark < 0 ? caption : caption.left(mark);
}

bool DrawFuncButtonCaption(QPainter& painter, const QToolButton* button, int imageWidth)
{
    if (!button || button->isCheckable() || button->menu() || button->popupMode() == QToolButton::MenuButtonPopup)
        return false;
    const QRect bounds = button->rect();
    const QRect textRect(QPoint(bounds.left() + imageWidth + 3, bounds.top() + 1),
                         QPoint(bounds.right() - 2, bounds.bottom() - 2));
    const QString text = FuncButtonCaptionText(button->text());
    painter.setFont(button->font());
    painter.setPen(Qt::black);
    const int textHeight = QFontMetrics(button->font()).height();
    TextRect(painter, textRect, textRect.left() + 1, textRect.top() + (textRect.height() - textHeight) / 2, text,
             nullptr);
    return true;
}

bool DrawPageControlTab(QPainter& painter, QWidget* control, int index, const QRect& rect, bool active,
                        const QColor& activeColour, const QColor& inactiveColour)
{
    auto* pages = qobject_cast<QTabWidget*>(control);
    if (!pages)
        return false;
    const QString caption = pages->tabText(index);
    painter.setFont(pages->font());
    const QFontMetrics fm(pages->font());
    const QColor fill = active ? activeColour : inactiveColour;
    TextRect(painter, rect, rect.left() + (rect.width() - fm.horizontalAdvance(caption)) / 2,
             rect.top() + (rect.height() - fm.height()) / 2, caption, &fill);
    return true;
}
