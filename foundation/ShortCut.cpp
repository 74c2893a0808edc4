/*
 * Converts shortcut codes to and from hexadecimal code text, menu text, key-binding text and Qt
 * key combinations through one 256-entry table indexed by the code's low byte. Keys() builds that
 * table once, on first use: digits, letters and F1..F24 come from loops, then every kKeys entry is
 * written over them. Every lookup reads that table, while the three modifier bits are handled
 * apart, by ModifierPrefix or by bit tests. TextToShortCut reads back whatever ShortCutToText and
 * ShortCutToDisplayText produce.
 */
#include "foundation/ShortCut.h"

#include "foundation/ValueText.h"

#include <array>

namespace {

// One named key: its code, the Qt key it maps to, whether it sits on the keypad (which decides
// Qt::KeypadModifier and the display name), and its two names; a null displayName means the
// display name equals name.
struct KeyEntry {
    std::uint8_t vk;
    int qtKey;
    bool keypad;
    const char* name;        // ShortCutToText's key name
    const char* displayName; // the key-binding list's name where it differs
};

// Windows virtual-key codes with their Qt keys and names.
constexpr KeyEntry kKeys[] = {
    {0x08, Qt::Key_Backspace, false, "BkSp", nullptr},
    {0x09, Qt::Key_Tab, false, "Tab", nullptr},
    {0x0D, Qt::Key_Return, false, "Enter", nullptr},
    {0x13, Qt::Key_Pause, false, "Pause", nullptr},
    {0x1B, Qt::Key_Escape, false, "Esc", nullptr},
    {0x20, Qt::Key_Space, false, "Space", nullptr},
    {0x21, Qt::Key_PageUp, false, "PgUp", nullptr},
    {0x22, Qt::Key_PageDown, false, "PgDn", nullptr},
    {0x23, Qt::Key_End, false, "End", nullptr},
    {0x24, Qt::Key_Home, false, "Home", nullptr},
    {0x25, Qt::Key_Left, false, "Left", nullptr},
    {0x26, Qt::Key_Up, false, "Up", nullptr},
    {0x27, Qt::Key_Right, false, "Right", nullptr},
    {0x28, Qt::Key_Down, false, "Down", nullptr},
    {0x2C, Qt::Key_Print, false, "PrtSc", nullptr},
    {0x2D, Qt::Key_Insert, false, "Ins", nullptr},
    {0x2E, Qt::Key_Delete, false, "Del", nullptr},
    {0x5D, Qt::Key_Menu, false, "Apps", nullptr},
    // 0x30..0x39, 0x41..0x5A, 0x60..0x69, 0x70..0x87 are generated below.
    {0x6A, Qt::Key_Asterisk, true, "Num *", "Num*"},
    {0x6B, Qt::Key_Plus, true, "Num +", "Num+"},
    {0x6C, Qt::Key_Enter, true, "Num Enter", "NumEnter"},
    {0x6D, Qt::Key_Minus, true, "Num -", "Num-"},
    {0x6E, Qt::Key_Period, true, "Num Del", "Num."},
    {0x6F, Qt::Key_Slash, true, "Num /", "Num/"},
    {0x90, Qt::Key_NumLock, false, "Num Lock", nullptr},
    {0x91, Qt::Key_ScrollLock, false, "Scroll Lock", nullptr},
    {0xBA, Qt::Key_Semicolon, false, ";", nullptr},
    {0xBB, Qt::Key_Equal, false, "=", nullptr},
    {0xBC, Qt::Key_Comma, false, ",", nullptr},
    {0xBD, Qt::Key_Minus, false, "-", nullptr},
    {0xBE, Qt::Key_Period, false, ".", nullptr},
    {0xBF, Qt::Key_Slash, false, "/", nullptr},
    {0xC0, Qt::Key_QuoteLeft, false, "`", nullptr},
    {0xDB, Qt::Key_BracketLeft, false, "[", nullptr},
    {0xDC, Qt::Key_Backslash, false, "\\", nullptr},
    {0xDD, Qt::Key_BracketRight, false, "]", nullptr},
    {0xDE, Qt::Key_Apostrophe, false, "'", nullptr},
};

// A table slot; known stays false for codes without an entry, and every lookup checks it before
// using the other fields, so an unknown code gives empty text, an empty combination or no match.
struct KeyInfo {
    bool known = false;
    int qtKey = 0;
    bool keypad = false;
    QString name;
    QString displayName;
};

// Indexed by virtual-key code.
const std::array<KeyInfo, 256>& Keys()
{
    // A function-local static, built once on the first call; the kKeys pass runs after the
    // generated ranges, so at a shared code an explicit entry would win.
    static const std::array<KeyInfo, 256> table = [] {
        std::array<KeyInfo, 256> t{};
        for (int d = 0; d <= 9; ++d) {
            t[0x30 + d] = {true, Qt::Key_0 + d, false, QString::number(d), QString::number(d)};
            // Keypad digits share the main row's name ("5") and Qt key and differ only in keypad
            // and the display name "Num5"; ShortCutToText therefore gives the same text for both,
            // and only the display text or Qt's keypad modifier tells them apart.
            t[0x60 + d] = {true, Qt::Key_0 + d, true, QString::number(d), QStringLiteral("Num%1").arg(d)};
        }
        for (int c = 0; c < 26; ++c) {
            const QString letter(QChar(u'A' + c));
            t[0x41 + c] = {true, Qt::Key_A + c, false, letter, letter};
        }
        for (int f = 0; f < 24; ++f) {
            const QString name = QStringLiteral("F%1").arg(f + 1);
            t[0x70 + f] = {true, Qt::Key_F1 + f, false, name, name};
        }
        for (const KeyEntry& e : kKeys) {
            const QString name = QString::fromLatin1(e.name);
            t[e.vk] = {true, e.qtKey, e.keypad, name, e.displayName ? QString::fromLatin1(e.displayName) : name};
        }
        return t;
    }();
    return table;
}

// Shift always comes first, and displayOrder swaps Ctrl and Alt: Ctrl+Alt+Del reads "Ctrl+Alt+Del"
// as menu text and "Alt+Ctrl+Del" in the key-binding list. Bits other than the three modifiers are
// ignored.
QString ModifierPrefix(TShortCut sc, bool displayOrder)
{
    QString prefix;
    if (sc & scShift)
        prefix += QStringLiteral("Shift+");
    if (displayOrder) {
        if (sc & scAlt)
            prefix += QStringLiteral("Alt+");
        if (sc & scCtrl)
            prefix += QStringLiteral("Ctrl+");
    } else {
        if (sc & scCtrl)
            prefix += QStringLiteral("Ctrl+");
        if (sc & scAlt)
            prefix += QStringLiteral("Alt+");
    }
    return prefix;
}

} // namespace

QString ShortCutToCode(TShortCut shortCut)
{
    // Ctrl+A is 0x4000 | 0x41 = 0x4041, written "0x4041"; padding keeps short codes such as 0x0041
    // at four digits, and a 16-bit value never needs more.
    return QStringLiteral("0x") + QString::number(shortCut, 16).toUpper().rightJustified(4, u'0');
}

TShortCut CodeToShortCut(const QString& code)
{
    // StrToIntDef also takes "$" hex, a sign and decimal; the mask keeps the low 16 bits, so
    // "0x18073" reads as 0x8073 and "-1" as 0xFFFF.
    return static_cast<TShortCut>(StrToIntDef(code, 0) & 0xFFFF);
}

QString ShortCutToText(TShortCut shortCut)
{
    const KeyInfo& key = Keys()[shortCut & 0xFF];
    // A zero key byte is no shortcut even with modifier bits set, so Ctrl alone gives empty text.
    if ((shortCut & 0xFF) == 0 || !key.known)
        return QString();
    return ModifierPrefix(shortCut, false) + key.name;
}

QString ShortCutToDisplayText(TShortCut shortCut)
{
    const int vk = shortCut & 0xFF;
    if (vk == 0)
        return QString();
    // All of 0x60..0x6F is filled (ten generated digits, six kKeys entries), so displayName is
    // never empty here: Shift+Num5 (0x2065) gives "Shift+Num5".
    if (vk >= 0x60 && vk <= 0x6F)
        return ModifierPrefix(shortCut, true) + Keys()[vk].displayName;
    const QString text = ShortCutToText(shortCut);
    if (!text.isEmpty())
        return text;
    // An unnamed code keeps its modifiers and shows in lower-case hex of at least two digits: Ctrl
    // with 0x07 gives "Ctrl+0x07", which TextToShortCut reads back.
    return ModifierPrefix(shortCut, true) + QStringLiteral("0x") + QString::number(vk, 16).rightJustified(2, u'0');
}

TShortCut TextToShortCut(const QString& text)
{
    QString rest = text.trimmed();
    TShortCut mods = 0;
    // Whole passes repeat until none strips a prefix, so modifiers come off in any order: in
    // "alt+ctrl+del" Alt+ goes in the first pass and Ctrl+ in the second, leaving "del". A
    // repeated prefix only sets its bit again.
    for (bool found = true; found;) {
        found = false;
        const std::pair<const char*, TShortCut> prefixes[] = {{"Shift+", scShift}, {"Ctrl+", scCtrl}, {"Alt+", scAlt}};
        for (const auto& [p, bit] : prefixes) {
            const QString prefix = QString::fromLatin1(p);
            // "+" alone is a key name ("Num+"), so a prefix must leave a key.
            if (rest.size() > prefix.size() && rest.startsWith(prefix, Qt::CaseInsensitive)) {
                mods |= bit;
                rest = rest.mid(prefix.size());
                found = true;
            }
        }
    }
    if (rest.isEmpty())
        return 0;
    // Within each pass below, the lowest code whose name matches wins.
    const auto& keys = Keys();
    // Display names first, so "Num5" is the keypad key while "5" is the main row.
    for (int vk = 1; vk < 256; ++vk)
        if (keys[vk].known && keys[vk].displayName.compare(rest, Qt::CaseInsensitive) == 0)
            return static_cast<TShortCut>(mods | vk);
    for (int vk = 1; vk < 256; ++vk)
        if (keys[vk].known && !keys[vk].keypad && keys[vk].name.compare(rest, Qt::CaseInsensitive) == 0)
            return static_cast<TShortCut>(mods | vk);
    // Last, keypad keys by their menu names: "Num Del" gives 0x6E and "Num *" gives 0x6A.
    for (int vk = 1; vk < 256; ++vk)
        if (keys[vk].known && keys[vk].name.compare(rest, Qt::CaseInsensitive) == 0)
            return static_cast<TShortCut>(mods | vk);
    // The form an unnamed code is displayed in; "0X" is accepted too, and 0 or a value above 0xFF
    // gives no shortcut.
    if (rest.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        bool ok = false;
        const uint vk = rest.mid(2).toUInt(&ok, 16);
        if (ok && vk > 0 && vk < 256)
            return static_cast<TShortCut>(mods | vk);
    }
    return 0;
}

QKeyCombination ShortCutToKeyCombination(TShortCut shortCut)
{
    const KeyInfo& key = Keys()[shortCut & 0xFF];
    if ((shortCut & 0xFF) == 0 || !key.known)
        return QKeyCombination();
    Qt::KeyboardModifiers mods;
    if (shortCut & scShift)
        mods |= Qt::ShiftModifier;
    if (shortCut & scCtrl)
        mods |= Qt::ControlModifier;
    if (shortCut & scAlt)
        mods |= Qt::AltModifier;
    // Keypad entries add Qt::KeypadModifier: Shift+Num5 (0x2065) becomes Shift and keypad with
    // Qt::Key_5, while main-row 0x2035 carries no keypad modifier.
    if (key.keypad)
        mods |= Qt::KeypadModifier;
    return QKeyCombination(mods, static_cast<Qt::Key>(key.qtKey));
}

TShortCut KeyCombinationToShortCut(QKeyCombination key)
{
    const int qtKey = key.key();
    const Qt::KeyboardModifiers mods = key.keyboardModifiers();
    // The first search needs the keypad flag to match, which separates codes sharing a Qt key:
    // Qt::Key_Minus is 0x6D with the keypad modifier and 0xBD without.
    const bool keypad = mods & Qt::KeypadModifier;
    int found = 0;
    const auto& keys = Keys();
    for (int vk = 1; vk < 256 && !found; ++vk)
        if (keys[vk].known && keys[vk].qtKey == qtKey && keys[vk].keypad == keypad)
            found = vk;
    if (!found && qtKey == Qt::Key_Enter)
        found = 0x0D; // Enter of the main block as some systems report it
    // A keypad key without its own code (keypad Home, ...) is the main key.
    for (int vk = 1; vk < 256 && !found; ++vk)
        if (keys[vk].known && keys[vk].qtKey == qtKey)
            found = vk;
    // A Qt key the table lacks gives 0; of the modifiers only Shift, Ctrl and Alt become bits
    // below, and the rest are dropped.
    if (!found)
        return 0;
    TShortCut sc = static_cast<TShortCut>(found);
    if (mods & Qt::ShiftModifier)
        sc |= scShift;
    if (mods & Qt::ControlModifier)
        sc |= scCtrl;
    if (mods & Qt::AltModifier)
        sc |= scAlt;
    return sc;
}
