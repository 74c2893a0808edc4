#pragma once
// A folder entry that may hold folder macros such as "$(VESK)": an editable
// combo with the common macros, a browse button, and a line that shows the
// folder with its macros expanded. The settings store the text as written
// (GetDir), never the expansion. GUI thread only.
#include <QFrame>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

class TFrameSelectDirMacro : public QFrame {
    Q_OBJECT
public:
    explicit TFrameSelectDirMacro(QWidget* owner = nullptr);

    // Puts text into the combo and runs ComboBoxDirChange.
    void SetDir(const QString& text);
    // The combo's text, macros not expanded.
    QString GetDir() const;
    // Enables or disables the frame and all its controls together.
    void SetAllEnabled(bool enabled);

    // Fired with this frame whenever the folder text changes; empty unless
    // the owner sets it.
    std::function<void(TFrameSelectDirMacro*)> OnDirChange;

    QLabel* LabelTitle;
    QComboBox* ComboBoxDir;
    QPushButton* ButtonRef;
    QLabel* LabelDir;

private:
    void ComboBoxDirChange();
    void ButtonRefClick();
};
