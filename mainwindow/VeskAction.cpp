#include "mainwindow/VeskAction.h"

#include "foundation/widgets/ActionKeys.h"

TVeskAction::TVeskAction(const QString& name, const QString& category, const QString& caption, QObject* parent)
    : QAction(caption, parent), Category(category)
{
    setObjectName(name);
    // Shortcuts act in the whole main window, whichever pane has the focus.
    setShortcutContext(Qt::WindowShortcut);
}

void TVeskAction::SetShortCuts(std::uint16_t primary, const std::vector<std::uint16_t>& secondary)
{
    shortCut_ = primary;
    secondary_ = secondary;
    QList<QKeySequence> keys;
    if (const QKeySequence k = ShortCutToKeySequence(primary); !k.isEmpty())
        keys << k;
    for (std::uint16_t code : secondary)
        if (const QKeySequence k = ShortCutToKeySequence(code); !k.isEmpty())
            keys << k;
    setShortcuts(keys);
}

bool TVeskAction::Execute()
{
    failed_ = false;
    if (!isEnabled())
        return false;
    trigger();
    return true;
}

bool FuncKeyCell(std::uint16_t code, int& row, int& column)
{
    const int vk = code & 0xFF;
    if (vk < 0x70 || vk > 0x7B || (code & scAlt))
        return false;
    column = vk - 0x70;
    row = ((code & scShift) ? 1 : 0) + ((code & scCtrl) ? 2 : 0);
    return true;
}

FuncKeyTableType BuildFuncKeyTable(const std::vector<TVeskAction*>& actions)
{
    FuncKeyTableType table{};
    for (auto& row : table)
        row.fill(nullptr);
    // Keys in the outer loop, as the bar is labelled key by key; the result is
    // the same as "last action in list order wins".
    for (TVeskAction* a : actions) {
        if (!a || a->Category == QLatin1String("Internal"))
            continue;
        int row = 0, col = 0;
        if (FuncKeyCell(a->ShortCut(), row, col))
            table[row][col] = a;
        for (std::uint16_t code : a->SecondaryShortCuts())
            if (FuncKeyCell(code, row, col))
                table[row][col] = a;
    }
    return table;
}
