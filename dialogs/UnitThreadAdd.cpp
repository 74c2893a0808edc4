/*
 * Builds the dialog asked when an operation is added while threads run: a read-only note, a choice
 * between running at once and queueing, the operation-thread frame and an OK button. Choosing the
 * queue moves focus to the thread list and selects its first row if none is selected, so a parent
 * thread is picked whenever one exists. When the frame reports an empty queue, the dialog closes
 * itself with Cancel.
 */
#include "dialogs/UnitThreadAdd.h"

#include "dialogs/FrameOperationThreads.h"
#include "controls/RadioGroup.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TFormThreadAdd::TFormThreadAdd(QWidget* owner) : DialogForm(owner)
{
    setObjectName(QStringLiteral("FormThreadAdd"));
    setWindowTitle(QStringLiteral("スレッド追加管理"));
    resize(626, 409);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // Read-only, frameless, unfocusable and painted in the button colour, the memo reads as a
    // label rather than an edit.
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setBackgroundRole(QPalette::Button);
    Memo1->setFixedHeight(103);
    Memo1->setPlainText(QStringLiteral("実行中スレッドが存在します。\n"
                                       "\n"
                                       "実行中スレッドの終了後に処理を行う場合は、\n"
                                       "「スレッドキュー登録」を選択して、実行中スレッド(親スレッド)を選択してください。\n"
                                       "\n"
                                       "すぐに実行する場合は\n"
                                       "「即実行」を選択してください。"));

    RadioGroupMode = new RadioGroup(QString(), {QStringLiteral("即実行"), QStringLiteral("スレッドキュー登録")}, this);
    RadioGroupMode->setObjectName(QStringLiteral("RadioGroupMode"));
    // Starts on index 0, 即実行, so running at once is what the dialog offers by default.
    RadioGroupMode->SetItemIndex(0);
    // The clicked index is dropped, because RadioGroupModeClick reads the current index itself.
    connect(RadioGroupMode, &RadioGroup::Clicked, this, [this](int) { RadioGroupModeClick(); });

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setMinimumSize(593, 174);
    Frame = new TFrameOperationThreads(Panel2, ThreadFramePicker);
    auto* panelLayout = new QHBoxLayout(Panel2);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(Frame);
    // Nothing left to wait for: the new operation starts at once.
    connect(Frame, &TFrameOperationThreads::OnQueueEmpty, this, [this] { SetModalResult(mr::Cancel); });

    ButtonOk = NewOkButton(this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonOk);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addWidget(RadioGroupMode);
    layout->addWidget(Panel2, 1);
    layout->addLayout(buttons);
}

void TFormThreadAdd::RadioGroupModeClick()
{
    // Only the queue choice needs a parent thread; running at once leaves the list as it is.
    if (RadioGroupMode->ItemIndex() != ThreadAddQueue)
        return;
    QTreeWidget* list = Frame->ListViewThreads;
    list->setFocus();
    // A selection the user already made is kept, and an empty list has nothing to select.
    if (list->topLevelItemCount() > 0 && list->selectedItems().isEmpty()) {
        QTreeWidgetItem* first = list->topLevelItem(0);
        first->setSelected(true);
        // NoUpdate makes the row current without changing the selection set on the line above.
        list->setCurrentItem(first, 0, QItemSelectionModel::NoUpdate);
    }
}
