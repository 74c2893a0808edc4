#include "settingslib/ColorBox.h"

#include "foundation/widgets/ColorPaint.h"

#include <QColorDialog>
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
    // Choosing the custom entry asks for the colour.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index != kCustomIndex)
            return;
        const QColor chosen = QColorDialog::getColor(ColorToQColor(Selected()), this);
        if (chosen.isValid())
            SetCustom(TColor(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16)));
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
}
