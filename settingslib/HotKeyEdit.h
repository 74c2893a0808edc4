#pragma once
// A hot-key field: takes the one key combination pressed while it has the
// focus and shows its name. Space clears it (no shortcut). Plain Tab,
// Enter and Esc keep their dialog meaning; with a modifier they are
// captured too. Modifier keys alone change nothing.
#include "foundation/ShortCut.h"

#include <QLineEdit>

class HotKeyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit HotKeyEdit(QWidget* parent = nullptr);

    TShortCut HotKey() const { return value_; }
    // Sets the value without emitting HotKeyChanged.
    void SetHotKey(TShortCut value);

signals:
    // The user pressed a combination (or Space).
    void HotKeyChanged();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    static bool KeepsDialogMeaning(const QKeyEvent* e);
    TShortCut value_ = 0;
};
