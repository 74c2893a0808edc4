#pragma once
// One FTP site of the settings dialog's site list, edited on two pages.
// OK closes only when the site has a name and a server and both numbers
// are whole numbers, so a site is never taken over half.
#include "controls/DialogForm.h"
#include "foundation/Config1.h"

class LabeledEdit;
class QCheckBox;
class QComboBox;
class QPushButton;

class TFormFtpConfig : public DialogForm {
    Q_OBJECT
public:
    explicit TFormFtpConfig(QWidget* owner = nullptr);

    void Load(const FtpSite& site);
    // Only after OK: the checks have passed.
    FtpSite Site() const;

    // False (the reason shown) while the entries cannot make a site.
    bool FormCloseQuery();
    void ButtonAnonymousClick();
    void CheckBoxUseMLSTClick();

    LabeledEdit* LabeledEditName;
    LabeledEdit* LabeledEditServer;
    LabeledEdit* LabeledEditPort;
    LabeledEdit* LabeledEditUser;
    LabeledEdit* LabeledEditPass;
    LabeledEdit* LabeledEditInitDir;
    QCheckBox* CheckBoxPassive;
    QPushButton* ButtonAnonymous;
    LabeledEdit* LabeledEditAsciiTransferExt;
    QCheckBox* CheckBoxUseMLST;
    LabeledEdit* LabeledEditListOpt;
    QComboBox* ComboBoxServerEncording;
    QComboBox* ComboBoxTimeZone;
    LabeledEdit* LabeledEditReadTimeOut;
    QCheckBox* CheckBoxMdtmLocal;
    QCheckBox* CheckBoxShareSession;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;
};

// The user command dialog: a title and its macro text.
class TFormUserConfig : public DialogForm {
    Q_OBJECT
public:
    explicit TFormUserConfig(QWidget* owner = nullptr);

    LabeledEdit* LabeledEditTitle;
    LabeledEdit* LabeledEditParam;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;
};
