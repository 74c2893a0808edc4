/*
 * A read-only line edit that records one key combination as a TShortCut. event() claims
 * combinations ahead of the window's shortcuts, keyPressEvent turns a key press into the value,
 * and SetHotKey stores it and shows its text. Tab, Shift+Tab, plain Return, Enter and Escape keep
 * their dialog meaning.
 */
#include "settingslib/HotKeyEdit.h"

#include <QKeyEvent>

HotKeyEdit::HotKeyEdit(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);
    // Read-only edits hide their cursor but must still take the keys.
    setFocusPolicy(Qt::StrongFocus);
    setPlaceholderText(QStringLiteral("なし"));
    setContextMenuPolicy(Qt::NoContextMenu);
}

void HotKeyEdit::SetHotKey(TShortCut value)
{
    value_ = value;
    setText(ShortCutToText(value));
}

bool HotKeyEdit::KeepsDialogMeaning(const QKeyEvent* e)
{
    // Only these four modifiers count, so a keypad Enter (which carries the keypad modifier) still
    // counts as a plain Enter.
    const Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    switch (e->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab and Shift+Tab still move the focus; with Ctrl or Alt held they become a hotkey.
        return !(mods & (Qt::ControlModifier | Qt::AltModifier));
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return mods == Qt::NoModifier;
    default:
        return false;
    }
}

bool HotKeyEdit::event(QEvent* e)
{
    // Claim every combination before the window's shortcuts and mnemonics
    // ("&OK" is Alt+O) can take it.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (!KeepsDialogMeaning(key)) {
            e->accept();
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        // The base class may take Tab keys as focus moves before keyPressEvent sees them, so a
        // Ctrl+Tab or Alt+Tab is passed on directly.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !KeepsDialogMeaning(key)) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(e);
}

void HotKeyEdit::keyPressEvent(QKeyEvent* e)
{
    if (KeepsDialogMeaning(e)) {
        e->ignore();
        return;
    }
    switch (e->key()) {
    // A lone modifier press changes nothing, so the user can hold Ctrl before pressing the key.
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_unknown:
        e->accept();
        return;
    default:
        break;
    }
    TShortCut sc = 0;
    // Space without Shift, Ctrl or Alt clears the value to 0 instead of being recorded.
    const bool plainSpace = e->key() == Qt::Key_Space &&
                            !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    if (!plainSpace) {
        sc = KeyCombinationToShortCut(e->keyCombination());
        if (sc == 0) {
            // A key the shortcut table has no code for.
            e->accept();
            return;
        }
    }
    // The value is stored before HotKeyChanged is emitted, so a slot reading it gets the new one.
    e->accept();
    SetHotKey(sc);
    emit HotKeyChanged();
}
