#pragma once
// Settings colours turned into colours to paint with.
#include "foundation/ColorText.h"

#include <QColor>

// The colour to paint with: 0x00BBGGRR as RGB; system colours from the
// application palette where it has the role, else the classic desktop
// values; clNone is transparent and clDefault an invalid QColor.
QColor ColorToQColor(TColor color);
