#pragma once
// Shortcuts of Qt actions: the settings' shortcut codes as key sequences,
// and the key-binding entry of an action.
#include "foundation/ConfigKey.h"
#include "foundation/ShortCut.h"

#include <QKeySequence>

class QAction;

// The key sequence of a code; empty for a code without a Qt key.
QKeySequence ShortCutToKeySequence(TShortCut shortCut);
// The first key of the sequence.
TShortCut KeySequenceToShortCut(const QKeySequence& sequence);

// The entry of a QAction: objectName, text, statusTip (else toolTip), the
// "Category" property, and its shortcuts (the first is the primary).
ActionEntry ActionEntryOf(const QAction* action);
