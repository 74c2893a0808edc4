#include "mainwindow/VeskAction.h"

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
    if (!isEnabled())
        return false;
    trigger();
    return true;
}

namespace {

int QtKeyOfVirtualKey(int vk)
{
    if (vk >= '0' && vk <= '9')
        return Qt::Key_0 + (vk - '0');
    if (vk >= 'A' && vk <= 'Z')
        return Qt::Key_A + (vk - 'A');
    if (vk >= 0x70 && vk <= 0x87)
        return Qt::Key_F1 + (vk - 0x70);
    if (vk >= 0x60 && vk <= 0x69)
        return Qt::Key_0 + (vk - 0x60); // numeric pad digits
    switch (vk) {
    case 0x08: return Qt::Key_Backspace;
    case 0x09: return Qt::Key_Tab;
    case 0x0D: return Qt::Key_Return;
    case 0x1B: return Qt::Key_Escape;
    case 0x20: return Qt::Key_Space;
    case 0x21: return Qt::Key_PageUp;
    case 0x22: return Qt::Key_PageDown;
    case 0x23: return Qt::Key_End;
    case 0x24: return Qt::Key_Home;
    case 0x25: return Qt::Key_Left;
    case 0x26: return Qt::Key_Up;
    case 0x27: return Qt::Key_Right;
    case 0x28: return Qt::Key_Down;
    case 0x2D: return Qt::Key_Insert;
    case 0x2E: return Qt::Key_Delete;
    case 0x5D: return Qt::Key_Menu;
    case 0x6A: return Qt::Key_Asterisk;
    case 0x6B: return Qt::Key_Plus;
    case 0x6D: return Qt::Key_Minus;
    case 0x6E: return Qt::Key_Period;
    case 0x6F: return Qt::Key_Slash;
    case 0xBA: return Qt::Key_Colon;
    case 0xBB: return Qt::Key_Semicolon;
    case 0xBC: return Qt::Key_Comma;
    case 0xBD: return Qt::Key_Minus;
    case 0xBE: return Qt::Key_Period;
    case 0xBF: return Qt::Key_Slash;
    case 0xC0: return Qt::Key_At;
    case 0xDB: return Qt::Key_BracketLeft;
    case 0xDC: return Qt::Key_Backslash;
    case 0xDD: return Qt::Key_BracketRight;
    case 0xDE: return Qt::Key_AsciiCircum;
    case 0xE2: return Qt::Key_Backslash;
    default: return 0;
    }
}

} // namespace

QKeySequence ShortCutToKeySequence(std::uint16_t code)
{
    const int vk = code & 0xFF;
    const int key = QtKeyOfVirtualKey(vk);
    if (code == 0 || key == 0)
        return {};
    int mods = 0;
    if (code & 0x2000)
        mods |= Qt::ShiftModifier;
    if (code & 0x4000)
        mods |= Qt::ControlModifier;
    if (code & 0x8000)
        mods |= Qt::AltModifier;
    if (vk >= 0x60 && vk <= 0x6F)
        mods |= Qt::KeypadModifier;
    return QKeySequence(key | mods);
}

bool FuncKeyCell(std::uint16_t code, int& row, int& column)
{
    const int vk = code & 0xFF;
    if (vk < 0x70 || vk > 0x7B || (code & 0x8000))
        return false;
    column = vk - 0x70;
    row = ((code & 0x2000) ? 1 : 0) + ((code & 0x4000) ? 2 : 0);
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
