/*
 * Builds the incremental search dialog. Each edit of the text, and each click on either check box,
 * calls the target's SelectByPrefix with the text and the two flags. The list-view constructor
 * wraps its list with FileListTargetOf and hands over to the second constructor, which builds
 * everything. Esc ends the dialog with the OK result.
 */
#include "dialogs/UnitISearch.h"

#include "foundation/ModalResult.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Delegates, so both ways in build the same widgets and share TargetList.
TFormISearch::TFormISearch(QWidget* owner, kelnor::TFileListView* targetList, bool onlyFile, bool ignoreCase)
    : TFormISearch(owner, FileListTargetOf(targetList), onlyFile, ignoreCase)
{
}

TFormISearch::TFormISearch(QWidget* owner, FileListTarget target, bool onlyFile, bool ignoreCase)
    : DialogForm(owner), TargetList(std::move(target))
{
    setObjectName(QStringLiteral("FormISearch"));
    setWindowTitle(QStringLiteral("インクリメンタルサーチ"));
    EditFileName = new QLineEdit(this);
    EditFileName->setObjectName(QStringLiteral("EditFileName"));
    EditFileName->setMinimumWidth(240);
    CheckBoxIC = new QCheckBox(QStringLiteral("大小文字同一視"), this);
    CheckBoxIC->setObjectName(QStringLiteral("CheckBoxIC"));
    CheckBoxOnlyFile = new QCheckBox(QStringLiteral("ファイルのみ"), this);
    CheckBoxOnlyFile->setObjectName(QStringLiteral("CheckBoxOnlyFile"));
    ButtonOk = NewOkButton(this);

    // setChecked does not emit clicked, so setting the starting flags runs no search.
    CheckBoxIC->setChecked(ignoreCase);
    CheckBoxOnlyFile->setChecked(onlyFile);
    // textChanged fires for every change of the text, typed or set from code, so the cursor
    // follows each keystroke.
    connect(EditFileName, &QLineEdit::textChanged, this, &TFormISearch::ControlChange);
    connect(CheckBoxIC, &QCheckBox::clicked, this, &TFormISearch::ControlChange);
    connect(CheckBoxOnlyFile, &QCheckBox::clicked, this, &TFormISearch::ControlChange);

    auto* top = new QHBoxLayout;
    top->addWidget(EditFileName);
    top->addWidget(ButtonOk);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(CheckBoxIC);
    boxes->addWidget(CheckBoxOnlyFile);
    boxes->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(boxes);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormISearch::ControlChange()
{
    // Does nothing once the target list is gone or when the target has no prefix call; the dialog
    // can outlive the list it was opened on.
    if (!TargetList.Alive() || !TargetList.SelectByPrefix)
        return;
    // Both flags are read at call time, so ticking a box searches again with the same text.
    TargetList.SelectByPrefix(EditFileName->text(), CheckBoxOnlyFile->isChecked(),
                              CheckBoxIC->isChecked());
}

void TFormISearch::reject()
{
    // Esc and the window's close button come here, and the dialog ends with mr::Ok instead of a
    // rejection.
    done(mr::Ok);
}
