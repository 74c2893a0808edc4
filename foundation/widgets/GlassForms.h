#pragma once
// The glass overlay, drawn inside a window (the main window, and the
// settings' preview of it): translucent, input-less panes in configured
// colours that stand behind the window's controls and follow the regions
// they cover. Controls that paint the key colour leave
// their background unpainted, so the glass shows through while their text
// stays opaque.
#include <QColor>
#include <QWidget>

#include <array>

// The colour that stands for "see-through" in the settings (0x00BBGGRR text
// "0x00765432").
QColor GlassKeyColor();

class TGlassForm : public QWidget {
    Q_OBJECT
public:
    // host: the window whose child the glass is; owner: the region it covers.
    TGlassForm(QWidget* host, QWidget* owner, const QColor& color, int alpha);
    QWidget* Owner() const { return owner_; }
    QColor Color() const { return color_; }
    int AlphaBlendValue() const { return alpha_; }
    // Recolours the glass (alpha: its low byte) and repaints it.
    void SetColor(const QColor& color, int alpha);
    // Puts the glass over its owner's rectangle (in host coordinates) with
    // the owner's visibility, behind every other child of the host.
    void Place();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* owner_;
    QColor color_;
    int alpha_;
};

using GlassFormArray = std::array<TGlassForm*, 6>;

// Creates one glass form (boost false: covering owners[0]) or six (boost
// true: form i covers owners[i]); form i is named "Glass" + i, takes the low
// byte of alphas[i] as its opacity and colours[i] as its colour, and is stored
// at forms[i]; other entries stay as they were. The forms are children of
// host and follow their owners' moves, resizes and visibility.
void CreateGlassForms(bool boost, GlassFormArray& forms, QWidget* host, const std::array<QWidget*, 6>& owners,
                      const std::array<QColor, 6>& colours, const std::array<int, 6>& alphas);

// Places every existing glass form (the main window's resize and move rule).
void PlaceGlassForms(const GlassFormArray& forms);

// The dark window background that glass mode lays its overlays on.
void SetGlassWindowBackground(QWidget* window);

// Makes a widget draw no background of its own where it would paint the key
// colour, so that the glass behind shows through.
void SetGlassBackground(QWidget* widget, const QColor& color);
