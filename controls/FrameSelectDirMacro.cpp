/*
 * Builds a frame of a caption, an editable combo preset with folder macros, a browse button and a
 * label below it that shows the folder with its macros expanded. Every change of the combo's edit
 * text runs ComboBoxDirChange, whether the user typed it, picked it or SetDir set it.
 * ComboBoxDirChange refreshes the label through ExpandFolderMacros, then calls OnDirChange when
 * the owner set it. The browse button opens TSelectDirDlg at the expanded folder and writes the
 * chosen path back through SetDir.
 */
#include "controls/FrameSelectDirMacro.h"

#include "controls/ObjectName.h"
#include "foundation/Macros.h"
#include "foundation/widgets/SelectDirDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFrameSelectDirMacro::TFrameSelectDirMacro(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("FrameSelectDirMacro"));
    resize(350, 60);
    LabelTitle = Named(new QLabel(QStringLiteral("ディレクトリ(&D)(展開マクロ使用可能)"), this), "LabelTitle");
    ComboBoxDir = Named(new QComboBox(this), "ComboBoxDir");
    ComboBoxDir->setEditable(true);
    // NoInsert keeps typed folders out of the list, so the list only ever holds the macros added
    // below.
    ComboBoxDir->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxDir->addItems({QStringLiteral("$(VESK)"), QStringLiteral("$(WIN)"), QStringLiteral("$(WIN_SYSTEM)"),
                           QStringLiteral("$(TEMP)"), QStringLiteral("$(DESKTOP)"), QStringLiteral("$(MYDOC)"),
                           QStringLiteral("$(COM_MYDOC)"), QStringLiteral("$(APPDATA)"),
                           QStringLiteral("$(LCL_APPDATA)"), QStringLiteral("$(COM_APPDATA)")});
    // Index -1 leaves the combo empty instead of showing the first macro. The connections are made
    // later, so the label keeps its "()" text until the first change.
    ComboBoxDir->setCurrentIndex(-1);
    ComboBoxDir->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    LabelTitle->setBuddy(ComboBoxDir);
    ButtonRef = Named(new QPushButton(QStringLiteral("参照(R)..."), this), "ButtonRef");
    LabelDir = Named(new QLabel(QStringLiteral("()"), this), "LabelDir");
    // The expanded folder can be selected and copied, but not edited.
    LabelDir->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The caption spans both columns on row 0, the combo and the button share row 1, and the
    // expansion spans row 2.
    layout->addWidget(LabelTitle, 0, 0, 1, 2);
    layout->addWidget(ComboBoxDir, 1, 0);
    layout->addWidget(ButtonRef, 1, 1);
    layout->addWidget(LabelDir, 2, 0, 1, 2);

    // Typing and picking an item both change the edit text.
    connect(ComboBoxDir, &QComboBox::editTextChanged, this, [this] { ComboBoxDirChange(); });
    connect(ButtonRef, &QPushButton::clicked, this, [this] { ButtonRefClick(); });
}

void TFrameSelectDirMacro::SetDir(const QString& text)
{
    const bool same = ComboBoxDir->currentText() == text;
    ComboBoxDir->setEditText(text);
    // Setting the same text emits nothing, yet the label and the owner must
    // still hear of it.
    if (same)
        ComboBoxDirChange();
}

QString TFrameSelectDirMacro::GetDir() const
{
    return ComboBoxDir->currentText();
}

void TFrameSelectDirMacro::SetAllEnabled(bool enabled)
{
    LabelTitle->setEnabled(enabled);
    ComboBoxDir->setEnabled(enabled);
    ButtonRef->setEnabled(enabled);
    LabelDir->setEnabled(enabled);
    setEnabled(enabled);
}

void TFrameSelectDirMacro::ComboBoxDirChange()
{
    // OnDirChange runs after the label is refreshed, so an owner reading LabelDir in its handler
    // sees the new expansion.
    LabelDir->setText(ExpandFolderMacros(ComboBoxDir->currentText()));
    if (OnDirChange)
        OnDirChange(this);
}

void TFrameSelectDirMacro::ButtonRefClick()
{
    TSelectDirDlg picker(window());
    // The folder goes to a setting.
    picker.Use = FolderUse::OneLineSetting;
    // The picker starts from the expanded folder, not the macro text.
    picker.Path = LabelDir->text();
    picker.Comment = QStringLiteral("ディレクトリを指定してください。");
    // Only a confirmed pick changes anything. The returned path then replaces the whole text, so
    // any macros in the old text are gone.
    if (picker.Execute())
        SetDir(picker.Path);
}
