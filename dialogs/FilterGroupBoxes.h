#pragma once
// The file-name and folder-name groups of the two filter dialogs (find and
// select, detailed options): the eight controls of a FindCriteria, the set
// name, and a pattern tester per group. The dialogs add their own history and
// import buttons to ButtonRow.
#include "foundation/OperationOptions.h"

#include <QObject>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class TFrameTestRegExp;

class FilterGroupBoxes : public QObject {
    Q_OBJECT
public:
    // Makes both group boxes as children of parent, not yet laid out.
    explicit FilterGroupBoxes(QWidget* parent);

    void SetCriteria(const FindCriteria& criteria);
    FindCriteria GetCriteria() const;

    // A filter is active when its pattern is not "*", its regular-expression
    // box is ticked, or its exclusion is not empty (exact texts).
    bool FileFilterActive() const;
    bool DirFilterActive() const;
    // Enables each group's ignore-case box and tester by whether it is active.
    void UpdateEnabled();

    // Import mode: the pattern box only chooses history items, the import
    // label and both testers are hidden.
    void SetImportMode();

    QGroupBox* GroupBoxFile;
    QLabel* LabelFilePattern;
    QComboBox* ComboBoxFilePattern;
    QLabel* LabelSettingName;
    QLineEdit* EditSettingName;
    QLabel* LabelImport;
    QHBoxLayout* ButtonRow;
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

signals:
    // A pattern box was edited or a regular-expression box clicked.
    void Changed();
    // An item of the pattern box's history was chosen by the user.
    void HistorySelected();
};
