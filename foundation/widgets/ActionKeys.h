#pragma once
// Shortcuts of Qt actions: the settings' shortcut codes as key sequences.
#include "foundation/ShortCut.h"

#include <QKeySequence>

// The key sequence of a code; empty for a code without a Qt key.
QKeySequence ShortCutToKeySequence(TShortCut shortCut);
// The first key of the sequence.
TShortCut KeySequenceToShortCut(const QKeySequence& sequence);
