#pragma once
// TFormPack: the archive-creation dialog. One page per archiver that can be
// loaded and can create archives (and the mp3 page when the encoder loads);
// on closing it reads the active page's controls as a PackChoice and lets the
// archiver's registry row turn it into DllName, PackOption and SfxOption. It
// calls no archiver itself.
#include "archive/ArchiverRegistry.h"
#include "controls/DialogForm.h"

#include <QStringList>

#include <functional>
#include <vector>

class LabeledEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class RadioGroup;

class TFormPack : public DialogForm {
    Q_OBJECT
public:
    // Lists the loadable archivers of the configured priority. Throws
    // Exception "Support Packer is Nothing _|￣|○" when no page can be offered.
    explicit TFormPack(QWidget* owner = nullptr);
    // The same with the DLL names that can pack given (tests).
    TFormPack(const QStringList& available, QWidget* owner);

    void SetFileName(const QString& name);
    QString GetFileName() const;
    // The DLL name carried in the page's tab caption.
    QString GetPageDllName(int page) const;
    void PageControlPackChange();

    // Set on every close, OK or not.
    QString DllName;
    QString PackOption;
    QString SfxOption;

    // The DLLs of the configured priority that load and can create archives,
    // plus "GOGO.DLL" when the encoder is on and loads.
    static QStringList AvailablePackers();

    LabeledEdit* LabeledEditFileName;
    QTabWidget* PageControlPack;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;
    // lha
    QWidget* TabSheetUnLha32;
    QComboBox* ComboBoxUnLha32Lv;
    QCheckBox* CheckBoxUnLha32Sfx;
    QGroupBox* GroupBoxUnLha32Sfx;
    QComboBox* ComboBoxUnLha32SfxType;
    RadioGroup* RadioGroupUnLha32SfxLocale;
    QCheckBox* CheckBoxUnLha32SfxForce;
    // 7zip
    QWidget* TabSheetSevenZip32;
    QCheckBox* CheckBoxSevenZip327z;
    QGroupBox* GroupBoxSevenZip327z;
    QComboBox* ComboBoxSevenZip327zLv;
    QCheckBox* CheckBoxSevenZip327zCrypt;
    QGroupBox* GroupBoxSevenZip32Zip;
    QComboBox* ComboBoxSevenZip32ZipLv;
    QCheckBox* CheckBoxSevenZip32ZipCrypt;
    QComboBox* ComboBoxSevenZip32ZipCryptType;
    QCheckBox* CheckBoxSevenZip32Sfx;
    QGroupBox* GroupBoxSevenZip32Sfx;
    QLineEdit* EditSevenZip32SfxModule;
    // zip
    QWidget* TabSheetZip32J;
    QComboBox* ComboBoxZip32jLv;
    QCheckBox* CheckBoxZip32jCrypt;
    QCheckBox* CheckBoxZip32jSfx;
    QGroupBox* GroupBoxZip32jSfx;
    QLineEdit* EditZip32jSfxData;
    // cab
    QWidget* TabSheetCab32;
    QComboBox* ComboBoxCab32Lv;
    QCheckBox* CheckBoxCab32Sfx;
    // tar
    QWidget* TabSheetTar32;
    RadioGroup* RadioGroupTar32Type;
    QLabel* LabelTar32GzipLv;
    QComboBox* ComboBoxTar32GzipLv;
    // yz1
    QWidget* TabSheetYz1;
    RadioGroup* RadioGroupYz1Type;
    QCheckBox* CheckBoxYz1Sfx;
    // mp3
    QWidget* TabSheetGogo;
    QComboBox* ComboBoxEncodeMode;
    QComboBox* ComboBoxBitRate;
    QLineEdit* EditInpFReq;
    QLineEdit* EditOutFReq;
    QCheckBox* CheckBoxUsePsy;
    QCheckBox* CheckBoxUseLpf16;
    QComboBox* ComboBoxEmphasis;
    QComboBox* ComboBoxVbr;
    QLineEdit* EditCpu;
    QComboBox* ComboBoxThreadPriority;
    QCheckBox* CheckBoxUseMMX;
    QCheckBox* CheckBoxUse3DNow;
    QCheckBox* CheckBoxUseKni;
    QCheckBox* CheckBoxUseE3DNow;

public slots:
    void done(int result) override;

private:
    void Build(const QStringList& available);
    void FormCloseQuery();
    bool CurrentSwitches(PackSwitches& out) const;
    QString GogoOptions() const;
    void CheckBoxSevenZip327zClick();
    void RadioGroupTar32TypeClick();
    void SetExtension(const QString& extension);
    void SetExtensionOfChoice();

    std::vector<QWidget*> pages_;
    // One per archiver page, in the order of pages_.
    std::vector<std::function<PackChoice()>> choices_;
};
