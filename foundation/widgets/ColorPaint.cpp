/*
 * Maps a TColor to a QColor. Two special values are handled first, then plain colours whose low
 * three bytes are red, green and blue, then system colours whose low byte is an index looked up in
 * the application palette or, failing that, in a fixed table.
 */
#include "foundation/widgets/ColorPaint.h"

#include <QGuiApplication>
#include <QPalette>
#include <iterator>

QColor ColorToQColor(TColor color)
{
    if (color == clNone) return QColor(Qt::transparent);
    if (color == clDefault) return QColor();
    // Any high byte other than kSystemColor's marks a plain colour and is otherwise ignored:
    // 0x00332211 gives red 0x11, green 0x22 and blue 0x33.
    const auto bits = static_cast<quint32>(color);
    if ((bits & 0xFF000000u) != static_cast<quint32>(kSystemColor))
        return QColor(bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF);

    const int index = static_cast<int>(bits & 0xFF);
    // Without a QGuiApplication, and for any index the switch does not name, the table below
    // decides.
    if (qGuiApp) {
        const QPalette pal = QGuiApplication::palette();
        switch (index) {
        case 5: return pal.color(QPalette::Base);
        case 8: return pal.color(QPalette::Text);
        case 13: case 29: return pal.color(QPalette::Highlight);
        case 14: return pal.color(QPalette::HighlightedText);
        case 4: case 15: case 30: return pal.color(QPalette::Button);
        case 7: case 18: return pal.color(QPalette::ButtonText);
        case 16: return pal.color(QPalette::Mid);
        case 17: return pal.color(QPalette::Disabled, QPalette::Text);
        case 20: return pal.color(QPalette::Light);
        case 21: return pal.color(QPalette::Shadow);
        case 22: return pal.color(QPalette::Midlight);
        case 23: return pal.color(QPalette::ToolTipText);
        case 24: return pal.color(QPalette::ToolTipBase);
        default: break;
        }
    }
    static const quint32 classic[] = {
        0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
        0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0,
        0xA0A0A0, 0x6D6D6D, 0x000000, 0x434E54, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
        0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
    };
    // The table holds 0xRRGGBB entries read with QColor::fromRgb, which makes them opaque; an
    // index past its 31 entries gives black.
    if (index >= int(std::size(classic))) return QColor(Qt::black);
    return QColor::fromRgb(classic[index]);
}
