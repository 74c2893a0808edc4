#pragma once
// A drop-down of colours: the standard, extended and system colours by
// name, and one custom entry that holds any other colour (a colour loaded
// that is not in the list shows there).
#include "foundation/ColorText.h"

#include <QComboBox>

class ColorBox : public QComboBox {
    Q_OBJECT
public:
    explicit ColorBox(QWidget* parent = nullptr);

    TColor Selected() const;
    void SetSelected(TColor color);

    // Index of the custom entry.
    static constexpr int kCustomIndex = 0;

signals:
    // Selected() now gives another colour: a named entry was chosen, or a
    // colour was picked for the custom entry (which may already be shown, so
    // the index need not change).
    void SelectedChanged();

private:
    void SetCustom(TColor color);
    void Report();
    // The colour last reported.
    TColor reported_ = clBlack;
    // The entry shown before the user's latest pick.
    int settled_ = -1;
};
