#pragma once
// The detailed copy, move and delete options dialog: a name filter, the
// operation's options (empty folders, what to do with every collision or
// read-only entry without asking) and, for a delete, deleting or the recycle
// bin. Named settings go to one history ("PreOption") shared by copy, move
// and delete. Execute answers 2 (cancelled), 1, or 14 (apply the chosen
// action to every case without asking).
#include "controls/DialogForm.h"
#include "controls/NamedHistoryCombo.h"
#include "foundation/Config2.h"

#include <memory>

class FilterGroupBoxes;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RadioGroup;
class TFrameTestRegExp;

// TFormPreOptionDlg's modes.
inline constexpr int PreOptionCopy = 0;
inline constexpr int PreOptionMove = 1;
inline constexpr int PreOptionDelete = 2;         // the chooser only
inline constexpr int PreOptionDeleteDetailed = 3;

class TFormPreOptionDlg : public DialogForm {
    Q_OBJECT
public:
    explicit TFormPreOptionDlg(QWidget* owner = nullptr);

    // PreOptionCopy, PreOptionMove, PreOptionDelete, PreOptionDeleteDetailed.
    void SetMode(int mode, bool importMode);
    void SetPatternParam(const FindCriteria& criteria);
    FindCriteria GetPatternParam() const;
    void SetCopyOption(const CopyOptions& options);
    CopyOptions GetCopyOption() const;
    void SetMoveOption(const MoveOptions& options);
    MoveOptions GetMoveOption() const;
    void SetDeleteOption(const DeleteOptions& options);
    DeleteOptions GetDeleteOption() const;
    // Loads the history and shows the dialog modally: 2, 1 or 14.
    int Execute();

    const NamedHistoryCombo<PreOptionHistoryEntry>& History() const { return *HistoryBox; }

    QGroupBox* GroupBoxDelete;
    RadioGroup* RadioGroupDelete;
    FilterGroupBoxes* Filters;
    QGroupBox* GroupBoxFilePattern;
    QLabel* LabelFilePattern;
    QComboBox* ComboBoxFilePattern;
    QLabel* LabelSettingName;
    QLineEdit* EditSettingName;
    QLabel* LabelImport;
    QLabel* LabelExcFilePattern;
    QLineEdit* EditExcFilePattern;
    QCheckBox* CheckBoxFileRegexp;
    QCheckBox* CheckBoxFileIgnoreCase;
    TFrameTestRegExp* FrameTestRegExp1;
    QPushButton* ButtonClearHistory1;
    QPushButton* ButtonRefFindDlgSelect;
    QPushButton* ButtonRefFindDlgSearch;
    QGroupBox* GroupBoxDirPattern;
    QLabel* LabelDirPtattern;
    QLineEdit* EditDirPattern;
    QLabel* LabelExcDirPtattern;
    QLineEdit* EditExcDirPattern;
    QCheckBox* CheckBoxDirRegexp;
    QCheckBox* CheckBoxDirIgnoreCase;
    TFrameTestRegExp* FrameTestRegExp2;
    QGroupBox* GroupBoxCopyOption;
    QCheckBox* CheckBoxCopyNoMakeEmptyDir;
    QCheckBox* CheckBoxCopyConfrictAuto;
    RadioGroup* RadioGroupCopyConfrictMode;
    QGroupBox* GroupBoxMoveOption;
    QCheckBox* CheckBoxMoveNoMoveEmptyDir;
    QCheckBox* CheckBoxMoveConfrictAuto;
    RadioGroup* RadioGroupMoveConfrictMode;
    QGroupBox* GroupBoxDeleteOption;
    QLabel* LabelCautionDeleteDirAll;
    QCheckBox* CheckBoxDelNoDelEmptyDir;
    QCheckBox* CheckBoxDelConfrictAuto;
    RadioGroup* RadioGroupDelConfrictMode;
    QWidget* PanelFooter;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;
    QPushButton* ButtonClearHistory;

    QAction* ActionOk;
    QAction* ActionClearHistory1;
    QAction* ActionClearAllHistory;
    QAction* ActionImpFindDlgSelect;
    QAction* ActionImpFindDlgFind;

public slots:
    void ActionOkExecute();
    void ControlChange();
    void CheckBoxXXXOptionEnabledClick();
    void ActionImportOtherDataExecute();

private:
    void OptionEnabled(QCheckBox* box);
    void FitHeight();

    int Mode = 0;
    bool ImportMode = false;
    // From construction until Execute, and while a history entry is applied.
    bool Filling = true;
    std::unique_ptr<NamedHistoryFlow<PreOptionHistoryEntry>> HistoryBox;
};
