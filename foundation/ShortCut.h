#pragma once
// Shortcuts as the settings files keep them: the Windows virtual-key code in
// the low byte and the modifier bits scShift, scCtrl, scAlt above it (0: no
// shortcut). This is the one table between those codes, Qt keys and the key
// names; the main program and the settings library both use it.
#include <QKeyCombination>
#include <QList>
#include <QString>

#include <cstdint>

using TShortCut = std::uint16_t;

inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
inline constexpr TShortCut scNone = 0;

// "0x" + four upper-case hexadecimal digits: Alt+F4 is "0x8073".
QString ShortCutToCode(TShortCut shortCut);
// Decimal or "0x" hexadecimal; anything that is no number reads as 0.
TShortCut CodeToShortCut(const QString& code);

// The key names of the menus: modifiers "Shift+", "Ctrl+", "Alt+" in that
// order, then the key ("F5", "Del", "A", "PgUp"); empty for a key without a
// name (and for 0).
QString ShortCutToText(TShortCut shortCut);
// The text of the key-binding list: keypad keys as "Num0".."Num9", "Num*",
// "Num+", "NumEnter", "Num-", "Num.", "Num/" after "Shift+", "Alt+", "Ctrl+";
// other keys as ShortCutToText; a key without a name as the modifiers and
// "0x" with its code in two or more hexadecimal digits.
QString ShortCutToDisplayText(TShortCut shortCut);
// Reads both forms (and the "0x.." key form) back; modifiers in any order,
// names in any letter case. 0 when the text names no key.
TShortCut TextToShortCut(const QString& text);

// Qt keys. Keypad keys carry Qt::KeypadModifier. A code without a Qt key
// gives an empty combination; a Qt key without a code gives 0.
QKeyCombination ShortCutToKeyCombination(TShortCut shortCut);
// Whether a combination names no key (the empty one above): it fires nothing.
inline bool IsEmptyKeyCombination(QKeyCombination key)
{
    return key.key() == Qt::Key_unknown || key.toCombined() == 0;
}
TShortCut KeyCombinationToShortCut(QKeyCombination key);
