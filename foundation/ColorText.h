#pragma once
// Colours as the settings files hold them: a VCL colour name ("clBlack",
// "clBtnFace", matched without regard to case) or an integer (decimal, or
// hexadecimal after "0x" or "$"). The value is a TColor: 0x00BBGGRR, or a
// system colour (kSystemColor | COLOR_ index), or clNone/clDefault.
#include "platform/Exception.h"

#include <QString>
#include <cstdint>

using TColor = std::int32_t;

inline constexpr TColor kSystemColor = TColor(0xFF000000u);

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

inline constexpr TColor clScrollBar = kSystemColor | 0;
inline constexpr TColor clBackground = kSystemColor | 1;
inline constexpr TColor clActiveCaption = kSystemColor | 2;
inline constexpr TColor clInactiveCaption = kSystemColor | 3;
inline constexpr TColor clMenu = kSystemColor | 4;
inline constexpr TColor clWindow = kSystemColor | 5;
inline constexpr TColor clWindowFrame = kSystemColor | 6;
inline constexpr TColor clMenuText = kSystemColor | 7;
inline constexpr TColor clWindowText = kSystemColor | 8;
inline constexpr TColor clCaptionText = kSystemColor | 9;
inline constexpr TColor clActiveBorder = kSystemColor | 10;
inline constexpr TColor clInactiveBorder = kSystemColor | 11;
inline constexpr TColor clAppWorkSpace = kSystemColor | 12;
inline constexpr TColor clHighlight = kSystemColor | 13;
inline constexpr TColor clHighlightText = kSystemColor | 14;
inline constexpr TColor clBtnFace = kSystemColor | 15;
inline constexpr TColor clBtnShadow = kSystemColor | 16;
inline constexpr TColor clGrayText = kSystemColor | 17;
inline constexpr TColor clBtnText = kSystemColor | 18;
inline constexpr TColor clInactiveCaptionText = kSystemColor | 19;
inline constexpr TColor clBtnHighlight = kSystemColor | 20;
inline constexpr TColor cl3DDkShadow = kSystemColor | 21;
inline constexpr TColor cl3DLight = kSystemColor | 22;
inline constexpr TColor clInfoText = kSystemColor | 23;
inline constexpr TColor clInfoBk = kSystemColor | 24;
inline constexpr TColor clHotLight = kSystemColor | 26;
inline constexpr TColor clGradientActiveCaption = kSystemColor | 27;
inline constexpr TColor clGradientInactiveCaption = kSystemColor | 28;
inline constexpr TColor clMenuHighlight = kSystemColor | 29;
inline constexpr TColor clMenuBar = kSystemColor | 30;

// A text that is neither a number nor a name of the table above.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Name lookup only; false when the text is no colour name.
bool IdentToColor(const QString& ident, TColor& color);
// The name of the colour, or false when it has none.
bool ColorToIdent(TColor color, QString& ident);
// Name or integer. Throws EConvertError naming the text.
TColor StringToColor(const QString& text);
// The same, false for a text that is neither.
bool TryStringToColor(const QString& text, TColor& color);
// The name when the colour has one, else "0x" and eight upper-case hex digits.
QString ColorToString(TColor color);
