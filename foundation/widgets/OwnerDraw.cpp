/*
 * Paints owner-drawn text and backgrounds: status-bar panel text, tool-bar band colours,
 * function-key button captions and page-control tab captions. Most text goes through TextRect,
 * which clips to a rectangle, optionally fills it, and turns a top-left point into a baseline by
 * adding the font's ascent. Function-key captions drop the part from "(&" onward, shrink the font
 * step by step to three quarters of its size (never below 8 pixels), then elide. They are centred
 * with TextLineHeight, which lays out a mixed Latin and Japanese sample so fallback fonts count.
 * The painter's font is left set afterwards, and its pen too for button captions.
 */
#include "foundation/widgets/OwnerDraw.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <QPainter>
#include <QPalette>
#include <QTabWidget>
#include <QToolButton>

namespace {

// VCL's TextRect: fills the clip rectangle with the brush, then draws the
// text at (x, y) clipped to it.
void TextRect(QPainter& painter, const QRect& clip, int x, int y, const QString& text, const QColor* fill)
{
    // save and restore keep the clip from affecting the caller's painter.
    painter.save();
    painter.setClipRect(clip);
    if (fill)
        painter.fillRect(clip, *fill);
    const QFontMetrics fm(painter.font());
    // drawText(x, y, text) takes y as the baseline, so the ascent turns the rectangle's top into a
    // baseline.
    painter.drawText(x, y + fm.ascent(), text);
    painter.restore();
}

} // namespace

void DrawStatusPanelText(QPainter& painter, const QString& text, const QRect& rect, const QColor& background,
                         const QFont& font)
{
    painter.setFont(font);
    const int textHeight = QFontMetrics(font).height();
    // Example: a bar 20 high with text 14 high gives y = (20 - 14) / 2 + 2 = 5.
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
    // A caption without "(&" comes back unchanged; one that starts with "(&" gives an empty
    // string.
    return mark < 0 ? caption : caption.left(mark);
}

int TextLineHeight(const QFont& font)
{
    // Latin with ascenders and descenders, kana, kanji and half-width kana:
    // the line is as high as the tallest font among them.
    QTextLayout layout(QStringLiteral("Agjy\u65E5\u672C\u8A9E\u3041\u30A1\uFF71\u6F22\u5B57"), font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    // Ascent and descent are each rounded up, so fractional metrics never lose a pixel; an invalid
    // line counts 0, and the plain metrics height wins.
    const int laidOut = line.isValid() ? qCeil(line.ascent()) + qCeil(line.descent()) : 0;
    return std::max(QFontMetrics(font).height(), laidOut);
}

bool DrawFuncButtonCaption(QPainter& painter, const QToolButton* button, int imageWidth)
{
    // Any other kind of button returns false with nothing painted.
    if (!button || button->isCheckable() || button->menu() || button->popupMode() == QToolButton::MenuButtonPopup)
        return false;
    const QRect bounds = button->rect();
    // QRect built from two corners includes both, so its width is (right - 2) - (left + imageWidth
    // + 3) + 1.
    const QRect textRect(QPoint(bounds.left() + imageWidth + 3, bounds.top() + 1),
                         QPoint(bounds.right() - 2, bounds.bottom() - 2));
    // A narrow button first draws its caption a little smaller, then
    // shortens it with an ellipsis, rather than cutting a glyph in half.
    const QString caption = FuncButtonCaptionText(button->text());
    // One pixel is kept spare, and a button narrower than its image gives 0 room rather than a
    // negative width.
    const int room = std::max(textRect.width() - 1, 0);
    QFont font = button->font();
    // QFontInfo gives the resolved pixel size even when the font was set in points.
    const int full = QFontInfo(font).pixelSize();
    // A 16-pixel font tries 16 down to 12; a 10-pixel one tries only 10, 9 and 8. If no size fits,
    // the font keeps the last size tried.
    for (int size = full; size >= std::max(8, full * 3 / 4); --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(caption) <= room)
            break;
    }
    // Elision is measured at the size chosen, so a caption that now fits comes back unchanged.
    const QString text = QFontMetrics(font).elidedText(caption, Qt::ElideRight, room);
    painter.setFont(font);
    painter.setPen(button->isEnabled() ? QColor(Qt::black)
                                       : button->palette().color(QPalette::Disabled, QPalette::WindowText));
    const int textHeight = TextLineHeight(font);
    TextRect(painter, textRect, textRect.left() + 1, textRect.top() + (textRect.height() - textHeight) / 2, text,
             nullptr);
    return true;
}

bool DrawPageControlTab(QPainter& painter, QWidget* control, int index, const QRect& rect, bool active,
                        const QColor& activeColour, const QColor& inactiveColour)
{
    // qobject_cast also gives null for a null control, so this one check covers both refusals.
    auto* pages = qobject_cast<QTabWidget*>(control);
    if (!pages)
        return false;
    const QString caption = pages->tabText(index);
    painter.setFont(pages->font());
    const QFontMetrics fm(pages->font());
    const QColor fill = active ? activeColour : inactiveColour;
    // A caption wider than rect gets a negative offset and is clipped on both sides, staying
    // centred.
    TextRect(painter, rect, rect.left() + (rect.width() - fm.horizontalAdvance(caption)) / 2,
             rect.top() + (rect.height() - fm.height()) / 2, caption, &fill);
    return true;
}
