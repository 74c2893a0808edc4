#pragma once
// The read-only list of every command of the main program with its
// shortcuts, grouped by category ("Internal" ones left out); its one action
// saves the list as an HTML table or as text.
#include "foundation/ConfigKey.h"
#include "settingslib/KeyBindListFile.h"

#include <QDialog>
#include <vector>

class QPushButton;
class QTreeWidget;

class TFormKeyBind : public QDialog {
    Q_OBJECT
public:
    TFormKeyBind(QWidget* owner, const std::vector<TKeyBind>& keyBinds);

    // Asks for a file and a form, then writes it; a failure is shown and
    // the window stays open.
    void ButtonSaveClick();

    // The rows and column captions as the list shows them.
    std::vector<KeyListRow> Rows() const;
    QStringList Columns() const;

    QTreeWidget* ListViewKeyBind;
    QPushButton* ButtonSave;

public slots:
    // Closing is the only way out, and gives Cancel.
    void reject() override;
};
