/*
 * Converts settings shortcut codes to and from Qt key sequences; an empty sequence gives code 0.
 */
#include "foundation/widgets/ActionKeys.h"

QKeySequence ShortCutToKeySequence(TShortCut shortCut)
{
    const QKeyCombination key = ShortCutToKeyCombination(shortCut);
    if (IsEmptyKeyCombination(key))
        return QKeySequence();
    return QKeySequence(key);
}

TShortCut KeySequenceToShortCut(const QKeySequence& sequence)
{
    if (sequence.isEmpty())
        return 0;
    // Later keys of a multi-key sequence are dropped.
    return KeyCombinationToShortCut(sequence[0]);
}
