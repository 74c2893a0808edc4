#pragma once
// The path box above the panes: an editable combo box whose list is the
// path history. Picked reports a choice from the drop-down list (or a step
// through it with the arrow keys) and nothing else: the combo box also calls
// an entry activated when the editing ends (the box loses the focus, the
// list opens) with the text equal to it, and that must not move a pane.
// Picked comes once the list's key is done with, so that the Enter that
// picked cannot also reach the window the pick hands the focus to.
// Enter in the box itself is the line edit's returnPressed. Left comes when
// the box is left otherwise (Escape, the focus gone elsewhere but to the
// box's own list): the text typed is then no place to go, and the box shows
// the pane's path again.
#include <QComboBox>

class TPathHistoryBox : public QComboBox {
    Q_OBJECT
public:
    explicit TPathHistoryBox(QWidget* parent);

signals:
    void Picked(int index);
    void Left();

protected:
    // The box holds the focus for its line edit and hands it the keys.
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // After the line edit's own handling, so that its end of editing sees
    // the text it had.
    void LeaveLater();
    bool editEnding_ = false;
};
