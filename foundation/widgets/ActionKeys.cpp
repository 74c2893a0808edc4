#include "foundation/widgets/ActionKeys.h"

#include <QAction>

QKeySequence ShortCutToKeySequence(TShortCut shortCut)
{
    const QKeyCombination key = ShortCutToKeyCombination(shortCut);
    if (key.key() == Qt::Key_unknown || key.toCombined() == 0)
        return QKeySequence();
    return QKeySequence(key);
}

TShortCut KeySequenceToShortCut(const QKeySequence& sequence)
{
    if (sequence.isEmpty())
        return 0;
    return KeyCombinationToShortCut(sequence[0]);
}

ActionEntry ActionEntryOf(const QAction* action)
{
    ActionEntry e;
    e.Name = action->objectName();
    e.Caption = action->text();
    e.Hint = action->statusTip().isEmpty() ? action->toolTip() : action->statusTip();
    e.Category = action->property("Category").toString();
    const QList<QKeySequence> keys = action->shortcuts();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const TShortCut sc = KeySequenceToShortCut(keys[i]);
        if (i == 0)
            e.ShortCut = sc;
        else
            e.SecondaryShortCuts.append(sc);
    }
    return e;
}
