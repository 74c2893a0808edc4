/*
 * Converts between TColor values and the texts the settings files hold, using a linear scan of one
 * name table. Text to colour tries a table name first, ignoring case, and only then an integer
 * through TryStrToInt. Colour to text gives the table name when the value has one, and otherwise a
 * fixed-width hex literal.
 */
#include "foundation/ColorText.h"

#include "foundation/ValueText.h"


#include <iterator>

namespace {

struct ColorName {
    TColor color;
    const char* name;
};

// Each value appears only once in the table, so a colour has at most one name and any name read in
// maps back to the same canonical spelling. The names are ASCII and are compared through
// QLatin1String.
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
        // Case is ignored, so "CLBLACK" and "clblack" both give clBlack (0).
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

bool TryStringToColor(const QString& text, TColor& color)
{
    // A name wins over a number. Only when no name matches is the text parsed as an integer, and
    // that int is taken as the TColor unchanged, so "255" gives clRed's value 0x0000FF.
    if (IdentToColor(text, color)) return true;
    int value;
    if (!TryStrToInt(text, value)) return false;
    color = value;
    return true;
}

TColor StringToColor(const QString& text)
{
    TColor color;
    if (TryStringToColor(text, color)) return color;
    // The message carries the text that failed to parse, and no partial value comes back.
    throw EConvertError(QStringLiteral("'%1' は有効な整数値ではありません").arg(text));
}

QString ColorToString(TColor color)
{
    QString ident;
    // The cast to quint32 keeps negative values readable: kSystemColor | 25, which has no name,
    // prints as 0xFF000019 rather than with a minus sign, and 0x40 prints as 0x00000040.
    if (ColorToIdent(color, ident)) return ident;
    return QStringLiteral("0x") +
           QString::number(static_cast<quint32>(color), 16).rightJustified(8, u'0').toUpper();
}
