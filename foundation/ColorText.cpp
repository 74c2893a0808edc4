#include "foundation/ColorText.h"

#include "foundation/ValueText.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include <iterator>

namespace {

struct ColorName {
    TColor color;
    const char* name;
};

const ColorName kColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
};

} // namespace

bool IdentToColor(const QString& ident, TColor& color)
{
    for (const auto& c : kColorNames) {
        if (ident.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
            color = c.color;
            return true;
        }
    }
    return false;
}

bool ColorToIdent(TColor color, QString& ident)
{
    for (const auto& c : kColorNames) {
        if (c.color == color) {
            ident = QLatin1String(c.name);
            return true;
        }
    }
    return false;
}

TColor StringToColor(const QString& text)
{
    TColor color;
    if (IdentToColor(text, color)) return color;
    int value;
    if (TryStrToInt(text, value)) return value;
    throw EConvertError(QStringLiteral("'%1' は有効な整数値ではありません").arg(text));
}

QString ColorToString(TColor color)
{
    QString ident;
    if (ColorToIdent(color, ident)) return ident;
    return QStringLiteral("0x") +
           QString::number(static_cast<quint32>(color), 16).rightJustified(8, u'0').toUpper();
}

QColor ColorToQColor(TColor color)
{
    if (color == clNone) return QColor(Qt::transparent);
    if (color == clDefault) return QColor();
    const auto bits = static_cast<quint32>(color);
    if ((bits & 0xFF000000u) != static_cast<quint32>(kSystemColor))
        return QColor(bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF);

    const int index = static_cast<int>(bits & 0xFF);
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
    if (index >= int(std::size(classic))) return QColor(Qt::black);
    return QColor::fromRgb(classic[index]);
}
