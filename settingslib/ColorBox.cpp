#include "settingslib/ColorBox.h"

#include "foundation/UserQuestions.h"
#include "foundation/widgets/ColorPaint.h"

#include <QPixmap>

namespace {

// Standard, extended, then system colours, as the settings files name them.
const TColor kColors[] = {
    clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clGray, clSilver, clRed, clLime, clYellow,
    clBlue, clFuchsia, clAqua, clWhite, clMoneyGreen, clSkyBlue, clCream, clMedGray,
    clScrollBar, clBackground, clActiveCaption, clInactiveCaption, clMenu, clWindow, clWindowFrame, clMenuText,
    clWindowText, clCaptionText, clActiveBorder, clInactiveBorder, clAppWorkSpace, clHighlight, clHighlightText,
    clBtnFace, clBtnShadow, clGrayText, clBtnText, clInactiveCaptionText, clBtnHighlight, cl3DDkShadow,
    cl3DLight, clInfoText, clInfoBk, clHotLight, clGradientActiveCaption, clGradientInactiveCaption,
    clMenuHighlight, clMenuBar,
};

QIcon Swatch(TColor color)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(ColorToQColor(color));
    return QIcon(pixmap);
}

QString NameOf(TColor color)
{
    QString ident;
    if (!ColorToIdent(color, ident))
        return ColorToString(color);
    return ident.startsWith(QStringLiteral("cl")) ? ident.mid(2) : ident;
}

} // namespace

ColorBox::ColorBox(QWidget* parent) : QComboBox(parent)
{
    addItem(QStringLiteral("カスタム..."), int(clBlack));
    for (TColor c : kColors)
        addItem(Swatch(c), NameOf(c), int(c));
    // Choosing the custom entry asks for the colour, starting from the one
    // shown before; a cancelled picker shows that one again.
    // The custom entry reports once its colour is known (SetCustom).
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index != kCustomIndex)
            Report();
    });
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index != kCustomIndex) {
            settled_ = index;
            return;
        }
        TColor chosen = settled_ >= 0 ? TColor(itemData(settled_).toInt()) : Selected();
        if (Questions().AskColor(chosen))
            SetCustom(chosen);
        else if (settled_ >= 0)
            setCurrentIndex(settled_);
    });
}

TColor ColorBox::Selected() const
{
    return TColor(currentData().toInt());
}

void ColorBox::SetSelected(TColor color)
{
    // The custom entry may hold the same value; the named one wins.
    for (int i = kCustomIndex + 1; i < count(); ++i) {
        if (itemData(i).toInt() == int(color)) {
            setCurrentIndex(i);
            settled_ = i;
            return;
        }
    }
    SetCustom(color);
}

void ColorBox::SetCustom(TColor color)
{
    setItemData(kCustomIndex, int(color));
    setItemIcon(kCustomIndex, Swatch(color));
    setItemText(kCustomIndex, QStringLiteral("カスタム (%1)").arg(ColorToString(color)));
    setCurrentIndex(kCustomIndex);
    settled_ = kCustomIndex;
    Report();
}

void ColorBox::Report()
{
    const TColor now = Selected();
    if (now == reported_)
        return;
    reported_ = now;
    emit SelectedChanged();
}
