#pragma once
// Key bindings and the command list handed to the key-binding dialog; the
// one definition of both file formats.
//
// Key-binding file (settings base + ".key"): section "KeyBind", one key per
// action name, the value a comma list of shortcut codes ("0x8073"), the
// primary first. A missing or empty value leaves the action as it is.
//
// Command-list file "KeyConfig.ini": section "KeyBind", "Count", then per
// record i (from 0, no gaps) iActionName, iName, iAbout, iCategory, iKey.
#include "foundation/IniFileEx.h"
#include "foundation/ShortCut.h"

#include <QList>
#include <QString>
#include <cstddef>
#include <vector>

namespace platform {
class OpenFolder;
}

// One command: name, caption, hint, category and its shortcut list (codes in
// the command-list file, display texts for the key-list viewer).
struct TKeyBind {
    QString ActionName;
    QString Caption;
    QString Hint;
    QString Category;
    QString ShortCuts;
    bool operator==(const TKeyBind&) const = default;
};

// One item of the main window's action list.
struct ActionEntry {
    bool IsAction = true; // items that are no actions are left out
    QString Name;
    QString Caption;
    QString Hint;
    QString Category;
    TShortCut ShortCut = 0;
    QList<TShortCut> SecondaryShortCuts;
};

// Actions of this category are the program's own: never rebound.
inline constexpr char16_t kInternalCategory[] = u"Internal";

class TConfigKey : public TMemIniFileEx {
public:
    // A missing file gives an empty store. Throws OsError when it cannot be read.
    explicit TConfigKey(const QString& fileName) : TMemIniFileEx(fileName) {}
    // Nothing is saved.
    ~TConfigKey() override = default;

    // The action's value, empty when missing.
    QString ReadKey(const QString& actionName) const;
    // Deletes the action's key in memory; the caller saves (UpdateFile).
    void RemoveKey(const QString& actionName);
    // Plain write of the action's list (the settings library's writer).
    void WriteKey(const QString& actionName, const QString& shortCutCodes);
};

// Applies a binding value: false (nothing changed) when it is empty;
// otherwise the first element becomes the primary and the rest replace the
// secondaries. An element that is no number reads as 0 (no key).
bool ParseKeyBinding(const QString& value, TShortCut& primary, QList<TShortCut>& secondary);
// The list as codes, primary first; empty when the primary is 0.
QString ShortCutCodeList(TShortCut primary, const QList<TShortCut>& secondary);

// A key that several commands name fires only the first of them in the
// action list's order; each later command keeps the code in its list, but
// the key no longer fires it. Codes are compared by the key they give, so
// that two spellings of one key clash; a code without a key clashes with
// nothing, and a key a command names twice is no clash.
struct LostKey {
    std::size_t Loser;  // the later command, as an index into the list
    std::size_t Holder; // the earlier one that keeps the key
    TShortCut Code;     // the loser's code for it
};
// commands: the codes of each command in list order, primary first.
std::vector<LostKey> KeysLostToEarlierCommands(const std::vector<std::vector<TShortCut>>& commands);

// Writes the command list for the key-binding dialog as name in the folder
// held (the program's temporary folder), through its descriptor: every
// action whose category is not "Internal", numbered without gaps. The list
// an earlier call left there is replaced whole. Throws OsError when the
// file cannot be written.
void WriteCommandListForKeyDialog(const platform::OpenFolder& folder, const QString& name,
                                  const QList<ActionEntry>& actions);
// The text of a command-list file holding records.
QString KeyBindListText(const std::vector<TKeyBind>& records);
// Writes records as a command-list file at fileName, whole.
void WriteKeyBindList(const QString& fileName, const std::vector<TKeyBind>& records);
// Reads records 0 to Count - 1 of a command-list file (missing: none).
std::vector<TKeyBind> ReadKeyBindList(const QString& fileName);

// The records for the key-list viewer: every action ("Internal" included),
// shortcut list as display texts (the primary's ShortCutToDisplayText, then
// the secondaries' ShortCutToText).
std::vector<TKeyBind> MakeKeyBindArray(const QList<ActionEntry>& actions);
