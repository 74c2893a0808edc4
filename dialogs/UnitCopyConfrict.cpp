/*
 * Builds the copy-conflict dialog and keeps its three OK routes consistent with the current
 * choice. Every radio toggle and every edit of the new name calls RadioGroupOptionClick. It
 * enables the name field only for the rename choice and sets ActionOk, ActionOkContinue and the OK
 * button from AnswerAllowed together. The button triggers ActionOk, and both actions check
 * AnswerAllowed again before setting the modal result. So no route returns a rename whose name
 * fails IsPlainName.
 */
#include "dialogs/UnitCopyConfrict.h"

#include "commands/CopyConflict.h"
#include "controls/RadioGroup.h"
#include "foundation/ModalResult.h"
#include "foundation/OperationOptions.h"
#include "foundation/PathUtil.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

TFormCopyConfrict::TFormCopyConfrict(QWidget* owner, const platform::FindData& source,
                                     const platform::FindData& destination)
    : DialogForm(owner)
{
    setObjectName(QStringLiteral("FormCopyConfrict"));
    setWindowTitle(CopyConflictTitle(destination));
    resize(371, 236);

    RadioGroupOption = new RadioGroup(QStringLiteral("Shift+OK(Enter)で以降全てに適用"),
                                      {QStringLiteral("なにもしない(&N)"), QStringLiteral("上書き(&O)"),
                                       QStringLiteral("新しければ上書き(&U)"), QStringLiteral("名前を変更して上書き(&R)")},
                                      this);
    RadioGroupOption->setObjectName(QStringLiteral("RadioGroupOption"));
    // -1 leaves no choice selected; AnswerAllowed accepts it because -1 is not the rename choice,
    // so OK starts enabled.
    RadioGroupOption->SetItemIndex(-1);
    EditNewFname = new QLineEdit(RadioGroupOption);
    EditNewFname->setObjectName(QStringLiteral("EditNewFname"));
    EditNewFname->setMinimumWidth(185);
    // Beside the fourth choice.
    if (auto* grid = qobject_cast<QGridLayout*>(RadioGroupOption->layout()))
        grid->addWidget(EditNewFname, 3, 1);
    for (int i = 0; i < RadioGroupOption->Count(); ++i)
        connect(RadioGroupOption->Button(i), &QRadioButton::toggled, this, [this] { RadioGroupOptionClick(); });
    connect(EditNewFname, &QLineEdit::textChanged, this, [this] { RadioGroupOptionClick(); });

    GroupBoxInfo = new QGroupBox(QStringLiteral("Info"), this);
    GroupBoxInfo->setObjectName(QStringLiteral("GroupBoxInfo"));
    MemoInfo = new QPlainTextEdit(GroupBoxInfo);
    MemoInfo->setObjectName(QStringLiteral("MemoInfo"));
    MemoInfo->setReadOnly(true);
    MemoInfo->setFrameShape(QFrame::NoFrame);
    MemoInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoInfo->setFocusPolicy(Qt::NoFocus);
    MemoInfo->setBackgroundRole(QPalette::Button);
    auto* infoLayout = new QVBoxLayout(GroupBoxInfo);
    infoLayout->addWidget(MemoInfo);
    MemoInfo->setPlainText(CopyConflictInfo(source, destination).join(QLatin1Char('\n')));
    // All four lines stay visible: the comparison is the point of the box.
    // Lines with Japanese text come from a fallback font taller than the
    // memo's own, so the laid-out lines are measured, not the font.
    QTextDocument* doc = MemoInfo->document();
    // The height is the top and bottom document margins plus each block's laid-out height, rounded
    // up, plus the widget's contents margins. It is set as a minimum so the layout cannot shrink
    // the memo below its text.
    qreal textHeight = 2 * doc->documentMargin();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        textHeight += doc->documentLayout()->blockBoundingRect(b).height();
    const QMargins memoMargins = MemoInfo->contentsMargins();
    MemoInfo->setMinimumHeight(int(std::ceil(textHeight)) + memoMargins.top() + memoMargins.bottom());

    ActionOk = new QAction(QStringLiteral("OK"), this);
    ActionOk->setObjectName(QStringLiteral("ActionOk"));
    // Both Return and the keypad Enter answer this conflict.
    ActionOk->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    connect(ActionOk, &QAction::triggered, this, &TFormCopyConfrict::ActionOkExecute);
    addAction(ActionOk);
    ActionOkContinue = new QAction(this);
    ActionOkContinue->setObjectName(QStringLiteral("ActionOkContinue"));
    ActionOkContinue->setShortcuts(
        {QKeySequence(Qt::SHIFT | Qt::Key_Return), QKeySequence(Qt::SHIFT | Qt::Key_Enter)});
    connect(ActionOkContinue, &QAction::triggered, this, &TFormCopyConfrict::ActionOkContinueExecute);
    addAction(ActionOkContinue);

    ButtonOk = new QPushButton(QStringLiteral("&OK"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    // Alt+O picks "上書き(&O)": a second owner of the key would make it only
    // move the focus. OK stays on Enter and the click.
    ButtonOk->setShortcut(QKeySequence());
    ButtonCancel = NewCancelButton(this);
    // Enter belongs to ActionOk; the dialog must not press a button by itself.
    for (QPushButton* b : {ButtonOk, ButtonCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // A click goes through ActionOk, so the button and Enter share one check.
    connect(ButtonOk, &QPushButton::clicked, ActionOk, &QAction::trigger);

    auto* buttons = OkCancelRow(ButtonOk, ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroupOption);
    layout->addWidget(GroupBoxInfo);
    layout->addLayout(buttons);
    // Runs once so the field and OK states match the initial -1 choice before the caller presets
    // anything.
    RadioGroupOptionClick();
}

void TFormCopyConfrict::SetChoice(int index)
{
    RadioGroupOption->SetItemIndex(index);
    // Refreshes the field and OK states right after the preset instead of relying on the buttons'
    // toggled signals.
    RadioGroupOptionClick();
}

bool TFormCopyConfrict::AnswerAllowed() const
{
    // Any choice but rename is accepted; rename needs a typed name that IsPlainName accepts.
    return RadioGroupOption->ItemIndex() != ConfrictRename || IsPlainName(EditNewFname->text());
}

void TFormCopyConfrict::RadioGroupOptionClick()
{
    EditNewFname->setEnabled(RadioGroupOption->ItemIndex() == ConfrictRename);
    const bool allowed = AnswerAllowed();
    ActionOk->setEnabled(allowed);
    ActionOkContinue->setEnabled(allowed);
    ButtonOk->setEnabled(allowed);
}

void TFormCopyConfrict::ActionOkExecute()
{
    // The modal result is set only when the answer passes the check, even if the shortcut fires.
    if (AnswerAllowed())
        SetModalResult(mr::Yes);
}

void TFormCopyConfrict::ActionOkContinueExecute()
{
    // Same check as ActionOkExecute; only the result differs, marking the answer for every later
    // conflict.
    if (AnswerAllowed())
        SetModalResult(mr::YesToAll);
}
