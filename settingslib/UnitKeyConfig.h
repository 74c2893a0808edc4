#pragma once
// The key-binding editor: every bindable command of the main program by
// category with its shortcuts; a double-click edits one command's list in
// TFormSetKey; OK writes every listed command into the key file, deleting
// the key of a command left without shortcuts (it returns to its built-in
// binding after a restart, which FRequireReboot reports).
#include "controls/DialogForm.h"
#include "foundation/ConfigKey.h"

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFormKeyConfig : public DialogForm {
    Q_OBJECT
public:
    // Reads the key file whole and the command list. Throws OsError when
    // the key file cannot be read; a missing or unreadable command list
    // gives an empty list.
    TFormKeyConfig(QWidget* owner, const QString& keyFilePath, const QString& commandListPath);
    ~TFormKeyConfig() override;

    // Columns of a command row.
    enum Column { ColCaption, ColActionName, ColKeyText, ColKeyCodes, ColAbout };

    // Opens the capture dialog for the selected command row. A key given
    // there that another command names is told, with the command that
    // loses it (the later one in the main program's action list).
    void ListViewKeyBindDblClick();
    // Writes the key file; false (the error shown, the dialog open) when it
    // cannot be written.
    bool ButtonOkClick();

    QTreeWidget* ListViewKeyBind;
    QLabel* Label1;
    QCheckBox* CheckBoxAllReset;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

    std::unique_ptr<TConfigKey> FConfigKey;
    bool FRequireReboot = false;

private:
    void TellLostKeys(const QTreeWidgetItem* edited);
};
