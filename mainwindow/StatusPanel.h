#pragma once
// An owner-drawn status-bar panel: its text in the panel font on the panel
// colour (the key colour paints nothing, so the glass shows through).
#include <QColor>
#include <QFont>
#include <QLabel>

class TStatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit TStatusPanel(QWidget* parent);
    QColor Background;   // invalid: the bar's own colour
    QFont PanelFont;     // a copy of the bar's font, recoloured by the settings
    QColor FontColor;

    // The text is clipped when drawn: a long one must not hold the window wide.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};
