#pragma once
// The find-and-select dialog: a name filter (FindCriteria) for selection by
// pattern (mode 0, "選択/解除", with what to do to the matching entries) or
// for a file search (mode 1, "ファイル検索"). Each mode keeps a history of
// named filters in the state file ("SelectFile", "FindFile"). In import mode
// the dialog only hands a filter from its history to the dialog that opened
// it and writes nothing.
#include "dialogs/CriteriaImport.h"
#include "controls/DialogForm.h"
#include "controls/NamedHistoryCombo.h"
#include "foundation/Config2.h"

#include <memory>

class FilterGroupBoxes;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RadioGroup;
class TFrameTestRegExp;


class TFormFindDlg : public DialogForm {
    Q_OBJECT
public:
    explicit TFormFindDlg(QWidget* owner = nullptr);

    // FindDlgSelect or FindDlgSearch.
    void SetupMode(int mode, bool importMode);
    void SetCriteria(const FindCriteria& criteria);
    FindCriteria GetCriteria() const;
    void SetSelectMode(int index);
    // -1 when none is chosen.
    int GetSelectMode() const;
    // Loads the history, shows the dialog modally and returns 1 (OK) or 2.
    int ShowModalFor();


    FilterGroupBoxes* Filters;
    QGroupBox* GroupBoxFile;
    QLabel* LabelFilePattern;
    QComboBox* ComboBoxFilePattern;
    QLabel* LabelSettingName;
    QLineEdit* EditSettingName;
    QLabel* LabelImport;
    QPushButton* ButtonImpPreOpeDlg;
    QPushButton* ButtonImpFindDlg;
    QPushButton* ButtonClearHistory1;
    QLabel* LabelExcFilePattern;
    QLineEdit* EditExcFilePattern;
    QCheckBox* CheckBoxFileRegexp;
    QCheckBox* CheckBoxFileIgnoreCase;
    TFrameTestRegExp* FrameTestRegExp1;
    QGroupBox* GroupBoxDir;
    QLabel* LabelDirPtattern;
    QLineEdit* EditDirPattern;
    QLabel* LabelExcDirPtattern;
    QLineEdit* EditExcDirPattern;
    QCheckBox* CheckBoxDirRegexp;
    QCheckBox* CheckBoxDirIgnoreCase;
    TFrameTestRegExp* FrameTestRegExp2;
    QGroupBox* GroupBoxSelectOption;
    RadioGroup* RadioGroupSelectMode;
    QWidget* PanelFooter;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;
    QPushButton* ButtonClearAllHistory;

    // The history as it stands in the pattern box, item 0 first.
    const NamedHistoryCombo<FindHistoryEntry>& History() const { return *HistoryBox; }

public slots:
    void ControlChange();
    void ButtonOkClick();
    void ButtonImportOtherDataClick();

private:
    void FitHeight();

    int Mode = 0;
    bool ImportMode = false;
    std::unique_ptr<NamedHistoryFlow<FindHistoryEntry>> HistoryBox;
};
