#pragma once
// Bulk modify: attributes and a time stamp for many entries at once, and
// optionally a rename by one of four rules (zero fill, zero suppress, simple
// replace, detailed replace), each with a test on a sample name. The rename
// settings and the two replace histories live in the state file
// ("ChgFNameParam"); the dialog writes them to disk itself.
#include "controls/DialogForm.h"
#include "controls/NamedHistoryCombo.h"
#include "foundation/Config2.h"
#include "foundation/ModifyAllParams.h"

#include <memory>

class AttribGroup;
class LabeledEdit;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class RadioGroup;
class TimeStampGroup;

class TFormModifyAll : public DialogForm {
    Q_OBJECT
public:
    explicit TFormModifyAll(QWidget* owner = nullptr);

    // The user chose to set the time stamp ("現在の日付" or "任意").
    bool IsDateChanged() const;
    // At least one attribute box is not grayed.
    bool IsAttribChanged() const;
    // Attribute bits to set (checked boxes) and to clear (unchecked boxes).
    unsigned GetAttribSet() const;
    unsigned GetAttribClear() const;
    // The rule of the active rename page (ChgFNameCheckBox says whether to
    // rename at all); the simple page's texts are taken as written
    // (SimpleReplaceRule.h). Throws Exception when a number field is no
    // integer.
    ModifyAllParams GetChgFNameRule() const;

    QCheckBox* ChgFNameCheckBox;
    QTabWidget* PageControlChgFName;
    QWidget* TabSheetChgFNameZeroFill;
    QWidget* TabSheetChgFNameZeroSuppress;
    QWidget* TabSheetChgFNameReplace1;
    QWidget* TabSheetChgFNameReplace;

    QComboBox* ChgFNameZeroFillComboBoxIdx;
    QComboBox* ChgFNameZeroFillComboBoxFillCnt;
    // Says why OK and the test are off: shown while the fill count is not
    // one the zero fill can take.
    QLabel* ChgFNameZeroFillLabelHint;
    RadioGroup* ChgFNameZeroFillRadioGroupPart;
    QPushButton* ChgFNameZeroFillButtonTest;
    LabeledEdit* ChgFNameZeroFillEditTestSrc;
    LabeledEdit* ChgFNameZeroFillEditTestDst;

    QComboBox* ChgFNameZeroSuppressComboBoxIdx;
    RadioGroup* ChgFNameZeroSuppressRadioGroupPart;
    QPushButton* ChgFNameZeroSuppressButtonTest;
    LabeledEdit* ChgFNameZeroSuppressEditTestSrc;
    LabeledEdit* ChgFNameZeroSuppressEditTestDst;

    QComboBox* ChgFNameReplace1ComboBoxSrc;
    QComboBox* ChgFNameReplace1ComboBoxDst;
    QCheckBox* ChgFNameReplace1CheckBoxIgnoreCase;
    RadioGroup* ChgFNameReplace1RadioGroupPart;
    LabeledEdit* ChgFNameReplace1EditSettingName;
    QPushButton* ChgFNameReplace1ButtonClearHistory1;
    QPushButton* ChgFNameReplace1ButtonClearHistory;
    QPushButton* ChgFNameReplace1ButtonTest;
    LabeledEdit* ChgFNameReplace1EditTestSrc;
    LabeledEdit* ChgFNameReplace1EditTestDst;

    QComboBox* ChgFNameReplaceComboBoxSrc;
    QComboBox* ChgFNameReplaceComboBoxDst;
    QCheckBox* ChgFNameReplaceCheckBoxRegex;
    QCheckBox* ChgFNameReplaceCheckBoxIgnoreCase;
    RadioGroup* ChgFNameReplaceRadioGroupPart;
    LabeledEdit* ChgFNameReplaceEditSettingName;
    QPushButton* ChgFNameReplaceButtonClearHistory1;
    QPushButton* ChgFNameReplaceButtonClearHistory;
    QPushButton* ChgFNameReplaceButtonTest;
    LabeledEdit* ChgFNameReplaceEditTestSrc;
    LabeledEdit* ChgFNameReplaceEditTestDst;

    AttribGroup* GroupBoxAttrib;
    TimeStampGroup* GroupBoxDateTime;
    QCheckBox* CheckBoxSubDir;
    QCheckBox* CheckBoxExecFile;
    QCheckBox* CheckBoxExecDir;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;


public slots:
    void ChgFNameCheckBoxClick();
    void PageControlChgFNameChange();
    void ChgFNameZeroFillControlChange();
    void ChgFNameZeroSuppressControlChange();
    void ChgFNameReplace1ControlChange();
    void ChgFNameReplaceControlChange();
    void ChgFNameReplace1ComboBoxSrcSelect();
    void ChgFNameReplaceComboBoxSrcSelect();
    void ChgFNameZeroFillButtonTestClick();
    void ChgFNameZeroSuppressButtonTestClick();
    void ChgFNameReplace1ButtonTestClick();
    void ChgFNameReplaceButtonTestClick();
    void ChgFNameReplace1ButtonClearHistory1Click();
    void ChgFNameReplace1ButtonClearHistoryClick();
    void ChgFNameReplaceButtonClearHistory1Click();
    void ChgFNameReplaceButtonClearHistoryClick();
    void ButtonOkClick();

protected:
    // The row below the rename pages: the attribute and target boxes, then
    // the time stamp. A dialog built on this one puts its own groups there.
    QHBoxLayout* MiddleRow = nullptr;
    // OK records the active replace page's rule in its history also while
    // the rename box is off (the FTP dialog records only a rule it runs).
    bool RecordsRuleWithoutRename = true;

private:
    // The rule of rename page page, as its test applies it.
    ModifyAllParams PageRule(int page) const;
    void BuildPages();
    void LoadChgFNameParam();
    // Saves every field; a fill count that is no integer keeps the stored
    // one, and Exception naming the field is thrown once the rest is saved.
    void SaveChgFNameParam();
    // Sets OK when the page is the one that decides it.
    void SetOkEnabled(QWidget* page, bool enabled);
    void ValidatePage(int index);
    void DeleteReplace1History(const QString& question, bool all);
    void DeleteReplaceHistory(const QString& question, bool all);

    std::unique_ptr<NamedHistoryCombo<ChgFNameReplaceEntry>> ReplaceBox;
    std::unique_ptr<NamedHistoryCombo<ChgFNameReplace1Entry>> Replace1Box;
};
