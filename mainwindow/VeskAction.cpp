/*
 * Keeps each action's shortcut codes and registers, as Qt key sequences, only the codes it still
 * holds, then settles keys shared between actions and places held F-keys in a 4×12 table.
 * SetShortCuts stores new codes and clears the lost list. GiveKeysInListOrder then marks the codes
 * an earlier action claims, and ApplyKeys registers the rest. BuildFuncKeyTable reads
 * HeldShortCuts, so it shows the state after the last of these calls.
 */
#include "mainwindow/VeskAction.h"

#include "foundation/ConfigKey.h"
#include "foundation/widgets/ActionKeys.h"

#include <algorithm>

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
    // New codes void the old lost list, so GiveKeysInListOrder must run again to mark clashes.
    lost_.clear();
    ApplyKeys();
}

void TVeskAction::SetLostShortCuts(const std::vector<std::uint16_t>& lost)
{
    // An unchanged list skips registering the same keys again.
    if (lost == lost_)
        return;
    lost_ = lost;
    ApplyKeys();
}

std::vector<std::uint16_t> TVeskAction::HeldShortCuts() const
{
    std::vector<std::uint16_t> held;
    const auto keep = [&](std::uint16_t code) {
        // Code 0 is an empty slot and is never held.
        if (code != 0 && std::find(lost_.begin(), lost_.end(), code) == lost_.end())
            held.push_back(code);
    };
    keep(shortCut_);
    std::for_each(secondary_.begin(), secondary_.end(), keep);
    return held;
}

void TVeskAction::ApplyKeys()
{
    // A key named twice is registered once: twice would be ambiguous too.
    QList<QKeySequence> keys;
    for (std::uint16_t code : HeldShortCuts())
        if (const QKeySequence k = ShortCutToKeySequence(code); !k.isEmpty() && !keys.contains(k))
            keys << k;
    setShortcuts(keys);
}

void GiveKeysInListOrder(const std::vector<TVeskAction*>& actions)
{
    std::vector<std::vector<TShortCut>> codes;
    for (const TVeskAction* a : actions) {
        std::vector<TShortCut> list{a->ShortCut()};
        list.insert(list.end(), a->SecondaryShortCuts().begin(), a->SecondaryShortCuts().end());
        codes.push_back(std::move(list));
    }
    // k.Loser indexes actions, because codes was built in the same order.
    std::vector<std::vector<std::uint16_t>> lost(actions.size());
    for (const LostKey& k : KeysLostToEarlierCommands(codes))
        lost[k.Loser].push_back(k.Code);
    for (std::size_t i = 0; i < actions.size(); ++i)
        actions[i]->SetLostShortCuts(lost[i]);
}

bool TVeskAction::Execute()
{
    // Cleared before the enabled check, so a disabled action never reports an earlier failure.
    failed_ = false;
    if (!isEnabled())
        return false;
    trigger();
    return true;
}

bool FuncKeyCell(std::uint16_t code, int& row, int& column)
{
    // Example: Shift+Ctrl+F3 is 0x6072; its low byte 0x72 gives column 2, and Shift plus Ctrl give
    // row 3.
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
    // Of two actions holding one key the later in list order wins; after
    // GiveKeysInListOrder no key has two.
    for (TVeskAction* a : actions) {
        if (!a || a->Category == QLatin1String("Internal"))
            continue;
        int row = 0, col = 0;
        for (std::uint16_t code : a->HeldShortCuts())
            if (FuncKeyCell(code, row, col))
                table[row][col] = a;
    }
    return table;
}
