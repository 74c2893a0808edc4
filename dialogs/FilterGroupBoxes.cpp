/*
 * Builds the file-name and folder-name group boxes of the filter dialogs, lays each out on a
 * two-column grid, and moves a FindCriteria into and out of their controls. Each group's
 * TFrameTestRegExp is wired to that group's pattern, exclusion, regular-expression and ignore-case
 * controls. Edits to the pattern and exclusion fields and clicks on the regular-expression boxes
 * come out as Changed, and a user's choice from the pattern history comes out as HistorySelected.
 * UpdateEnabled uses the two active tests to enable the ignore-case boxes and testers.
 * SetImportMode turns the file pattern into a pick-only list.
 */
#include "dialogs/FilterGroupBoxes.h"

#include "controls/ObjectName.h"
#include "dialogs/UnitTestRegExp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// Gives the label an object name. For bold, a copy of the label's own font is changed, so its
// family and size stay as inherited.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, bool bold)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}

} // namespace

FilterGroupBoxes::FilterGroupBoxes(QWidget* parent) : QObject(parent)
{
    // Both boxes and this object are children of parent, so all of them are destroyed with it;
    // placing the boxes is left to the dialog.
    GroupBoxFile = Named(new QGroupBox(parent), "GroupBoxFile");
    GroupBoxFile->setMinimumHeight(195);
    LabelFilePattern = MakeLabel(GroupBoxFile, "LabelFilePattern", QStringLiteral("1.1.ファイル名(&F)"), true);
    ComboBoxFilePattern = Named(new QComboBox(GroupBoxFile), "ComboBoxFilePattern");
    // Editable with NoInsert: typed text stays in the edit field and is never added to the items,
    // so the item list changes only when code adds to it.
    ComboBoxFilePattern->setEditable(true);
    ComboBoxFilePattern->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxFilePattern->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The buddy makes the label's & shortcut move focus to the combo box; each label below is
    // paired the same way.
    LabelFilePattern->setBuddy(ComboBoxFilePattern);
    LabelSettingName = MakeLabel(GroupBoxFile, "LabelSettingName", QStringLiteral("設定名(&S)"), true);
    EditSettingName = Named(new QLineEdit(GroupBoxFile), "EditSettingName");
    LabelSettingName->setBuddy(EditSettingName);
    LabelImport = MakeLabel(GroupBoxFile, "LabelImport", QStringLiteral("他の履歴を取り込む"), false);
    // ButtonRow has no parent until it is added to importRow below. The dialogs put their own
    // buttons in it.
    ButtonRow = new QHBoxLayout;
    LabelExcFilePattern = MakeLabel(GroupBoxFile, "LabelExcFilePattern",
                                    QStringLiteral("1.2.除外ファイル名(&G) 1.1のうち1.2を含まない"), false);
    EditExcFilePattern = Named(new QLineEdit(GroupBoxFile), "EditExcFilePattern");
    LabelExcFilePattern->setBuddy(EditExcFilePattern);
    CheckBoxFileRegexp = Named(new QCheckBox(QStringLiteral("正規表現(&R)"), GroupBoxFile), "CheckBoxFileRegexp");
    CheckBoxFileIgnoreCase = Named(new QCheckBox(QStringLiteral("大文字小文字を区別しない(&I)"), GroupBoxFile),
                                   "CheckBoxFileIgnoreCase");
    FrameTestRegExp1 = Named(new TFrameTestRegExp(GroupBoxFile), "FrameTestRegExp1");

    // Column 0 holds the patterns and check boxes, and column 1 holds the set name and the tester.
    // The tester spans rows 4 and 5, beside the exclusion edit and the check boxes. The 3:2
    // stretch divides any extra width between the two columns.
    auto* file = new QGridLayout(GroupBoxFile);
    file->addWidget(LabelFilePattern, 0, 0);
    file->addWidget(LabelSettingName, 0, 1);
    file->addWidget(ComboBoxFilePattern, 1, 0);
    file->addWidget(EditSettingName, 1, 1);
    auto* importRow = new QHBoxLayout;
    importRow->addWidget(LabelImport);
    importRow->addLayout(ButtonRow);
    importRow->addStretch();
    file->addLayout(importRow, 2, 0, 1, 2);
    file->addWidget(LabelExcFilePattern, 3, 0, 1, 2);
    file->addWidget(EditExcFilePattern, 4, 0);
    auto* fileBoxes = new QVBoxLayout;
    fileBoxes->addWidget(CheckBoxFileRegexp);
    fileBoxes->addWidget(CheckBoxFileIgnoreCase);
    file->addLayout(fileBoxes, 5, 0);
    file->addWidget(FrameTestRegExp1, 4, 1, 2, 1);
    file->setColumnStretch(0, 3);
    file->setColumnStretch(1, 2);

    // The folder grid follows the same pattern without the set name and import row, so its tester
    // spans rows 3 and 4.
    GroupBoxDir = Named(new QGroupBox(parent), "GroupBoxDir");
    GroupBoxDir->setMinimumHeight(175);
    LabelDirPtattern = MakeLabel(GroupBoxDir, "LabelDirPtattern", QStringLiteral("2.1.ディレクトリ名(&D)"), true);
    EditDirPattern = Named(new QLineEdit(GroupBoxDir), "EditDirPattern");
    LabelDirPtattern->setBuddy(EditDirPattern);
    LabelExcDirPtattern = MakeLabel(GroupBoxDir, "LabelExcDirPtattern",
                                    QStringLiteral("2.2.除外ディレクトリ名(&E) 2.1のうち2.2を含まない"), false);
    EditExcDirPattern = Named(new QLineEdit(GroupBoxDir), "EditExcDirPattern");
    LabelExcDirPtattern->setBuddy(EditExcDirPattern);
    CheckBoxDirRegexp = Named(new QCheckBox(QStringLiteral("正規表現(&R)"), GroupBoxDir), "CheckBoxDirRegexp");
    CheckBoxDirIgnoreCase = Named(new QCheckBox(QStringLiteral("大文字小文字を区別しない(&I)"), GroupBoxDir),
                                  "CheckBoxDirIgnoreCase");
    FrameTestRegExp2 = Named(new TFrameTestRegExp(GroupBoxDir), "FrameTestRegExp2");

    auto* dir = new QGridLayout(GroupBoxDir);
    dir->addWidget(LabelDirPtattern, 0, 0);
    dir->addWidget(EditDirPattern, 1, 0);
    dir->addWidget(LabelExcDirPtattern, 2, 0, 1, 2);
    dir->addWidget(EditExcDirPattern, 3, 0);
    auto* dirBoxes = new QVBoxLayout;
    dirBoxes->addWidget(CheckBoxDirRegexp);
    dirBoxes->addWidget(CheckBoxDirIgnoreCase);
    dir->addLayout(dirBoxes, 4, 0);
    dir->addWidget(FrameTestRegExp2, 3, 1, 2, 1);
    dir->setColumnStretch(0, 3);
    dir->setColumnStretch(1, 2);

    // The testers read their patterns and options from these controls. The file tester reads from
    // the combo box and the folder tester from a line edit.
    FrameTestRegExp1->ControlPattern = ComboBoxFilePattern;
    FrameTestRegExp1->ControlExcPattern = EditExcFilePattern;
    FrameTestRegExp1->CheckBoxRegexp = CheckBoxFileRegexp;
    FrameTestRegExp1->CheckBoxIgnoreCase = CheckBoxFileIgnoreCase;
    FrameTestRegExp2->ControlPattern = EditDirPattern;
    FrameTestRegExp2->ControlExcPattern = EditExcDirPattern;
    FrameTestRegExp2->CheckBoxRegexp = CheckBoxDirRegexp;
    FrameTestRegExp2->CheckBoxIgnoreCase = CheckBoxDirIgnoreCase;

    // The ignore-case boxes are not connected, so ticking them emits nothing. The
    // regular-expression boxes use clicked, which setChecked does not emit. Text changes made by
    // SetCriteria do emit Changed. activated fires only when the user chooses an item.
    connect(ComboBoxFilePattern, &QComboBox::editTextChanged, this, &FilterGroupBoxes::Changed);
    connect(ComboBoxFilePattern, &QComboBox::currentIndexChanged, this, &FilterGroupBoxes::Changed);
    connect(ComboBoxFilePattern, &QComboBox::activated, this, &FilterGroupBoxes::HistorySelected);
    connect(EditExcFilePattern, &QLineEdit::textChanged, this, &FilterGroupBoxes::Changed);
    connect(CheckBoxFileRegexp, &QCheckBox::clicked, this, &FilterGroupBoxes::Changed);
    connect(EditDirPattern, &QLineEdit::textChanged, this, &FilterGroupBoxes::Changed);
    connect(EditExcDirPattern, &QLineEdit::textChanged, this, &FilterGroupBoxes::Changed);
    connect(CheckBoxDirRegexp, &QCheckBox::clicked, this, &FilterGroupBoxes::Changed);
}

void FilterGroupBoxes::SetCriteria(const FindCriteria& c)
{
    // A non-editable combo has no edit text to set, so the matching item is chosen instead.
    // findText returns -1 when the pattern is not among the items, which leaves nothing chosen.
    if (ComboBoxFilePattern->isEditable()) {
        ComboBoxFilePattern->setEditText(c.FilePattern);
    } else {
        // A drop-down list shows only its items: choose the matching one.
        ComboBoxFilePattern->setCurrentIndex(ComboBoxFilePattern->findText(c.FilePattern));
    }
    EditExcFilePattern->setText(c.ExcFilePattern);
    CheckBoxFileRegexp->setChecked(c.FileRegexp);
    CheckBoxFileIgnoreCase->setChecked(c.FileIgnoreCase);
    EditDirPattern->setText(c.DirPattern);
    EditExcDirPattern->setText(c.ExcDirPattern);
    CheckBoxDirRegexp->setChecked(c.DirRegexp);
    CheckBoxDirIgnoreCase->setChecked(c.DirIgnoreCase);
}

FindCriteria FilterGroupBoxes::GetCriteria() const
{
    FindCriteria c;
    // currentText returns the edit text of an editable combo and the chosen item's text otherwise,
    // so both modes are read the same way.
    c.FilePattern = ComboBoxFilePattern->currentText();
    c.ExcFilePattern = EditExcFilePattern->text();
    c.FileRegexp = CheckBoxFileRegexp->isChecked();
    c.FileIgnoreCase = CheckBoxFileIgnoreCase->isChecked();
    c.DirPattern = EditDirPattern->text();
    c.ExcDirPattern = EditExcDirPattern->text();
    c.DirRegexp = CheckBoxDirRegexp->isChecked();
    c.DirIgnoreCase = CheckBoxDirIgnoreCase->isChecked();
    return c;
}

bool FilterGroupBoxes::FileFilterActive() const
{
    // The comparison is exact, so "*.*", " *" and an empty pattern all count as active.
    return ComboBoxFilePattern->currentText() != QLatin1String("*") || CheckBoxFileRegexp->isChecked() ||
           !EditExcFilePattern->text().isEmpty();
}

bool FilterGroupBoxes::DirFilterActive() const
{
    return EditDirPattern->text() != QLatin1String("*") || CheckBoxDirRegexp->isChecked() ||
           !EditExcDirPattern->text().isEmpty();
}

// Each group is judged on its own: a "*" file pattern with an active folder filter disables only
// the file group's ignore-case box and tester.
void FilterGroupBoxes::UpdateEnabled()
{
    const bool file = FileFilterActive();
    CheckBoxFileIgnoreCase->setEnabled(file);
    FrameTestRegExp1->EnableTest(file);
    const bool dir = DirFilterActive();
    CheckBoxDirIgnoreCase->setEnabled(dir);
    FrameTestRegExp2->EnableTest(dir);
}

void FilterGroupBoxes::SetImportMode()
{
    // The index is saved before setEditable(false) and set again after it, so the item chosen
    // before the switch stays chosen.
    const int index = ComboBoxFilePattern->currentIndex();
    ComboBoxFilePattern->setEditable(false);
    ComboBoxFilePattern->setCurrentIndex(index);
    LabelImport->hide();
    FrameTestRegExp1->hide();
    FrameTestRegExp2->hide();
}
