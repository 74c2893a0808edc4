#pragma once
// An action of the main window's action list: a QAction with the category,
// the shortcut codes (primary and secondary, 16-bit codes: virtual key in the
// low byte, Shift 0x2000, Ctrl 0x4000, Alt 0x8000) and an integer Tag that
// handlers use for small hand-overs.
#include "foundation/ShortCut.h"

#include <QAction>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class TVeskAction : public QAction {
    Q_OBJECT
public:
    TVeskAction(const QString& name, const QString& category, const QString& caption, QObject* parent);

    QString Category;
    qintptr Tag = 0;
    // A user command's text, kept here because an empty tool tip reads back
    // as the caption: an empty text runs nothing.
    QString CommandText;

    std::uint16_t ShortCut() const { return shortCut_; }
    const std::vector<std::uint16_t>& SecondaryShortCuts() const { return secondary_; }
    // Sets the codes and the Qt key sequences that fire the action.
    void SetShortCuts(std::uint16_t primary, const std::vector<std::uint16_t>& secondary);
    // Codes of the action whose keys an earlier action holds: they stay in
    // its lists (the key editor shows what was bound) but fire nothing
    // here. Replaces the codes of an earlier call.
    void SetLostShortCuts(const std::vector<std::uint16_t>& lost);
    // The codes whose keys fire the action, primary first.
    std::vector<std::uint16_t> HeldShortCuts() const;

    // Runs the handler unless the action is disabled; true when it ran.
    bool Execute();
    // Whether the handler of the last Execute failed (what it threw has been
    // shown by the host, which calls MarkFailed). A caller that goes on
    // only after the action did its work asks this.
    bool Failed() const { return failed_; }
    void MarkFailed() { failed_ = true; }

private:
    void ApplyKeys();

    bool failed_ = false;
    std::uint16_t shortCut_ = 0;
    std::vector<std::uint16_t> secondary_;
    std::vector<std::uint16_t> lost_;
};

// Gives each key to the first action in list order that names it
// (KeysLostToEarlierCommands): two actions on one key would each leave the
// key to the other, and neither would run.
void GiveKeysInListOrder(const std::vector<TVeskAction*>& actions);

// The function-key table: row 0 no modifier, 1 Shift, 2 Ctrl, 3 Shift+Ctrl;
// column k is F(k+1); null where no action sits.
using FuncKeyTableType = std::array<std::array<TVeskAction*, 12>, 4>;

// Row and column of a shortcut code on the function-key bar, or false for a
// code that is no F-key or carries Alt.
bool FuncKeyCell(std::uint16_t code, int& row, int& column);

// Builds the table from the keys the actions hold, skipping the category
// "Internal"; of two actions holding one key (GiveKeysInListOrder not run)
// the later wins.
FuncKeyTableType BuildFuncKeyTable(const std::vector<TVeskAction*>& actions);
