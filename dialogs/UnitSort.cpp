/*
 * Sort dialog with a type group and a direction group that converts between their indexes and a
 * kelnor::FileSortType. Type 0 means no sort, and types 1 to 4 pair with a direction to give sort
 * values 1 to 8, odd for ascending and even for descending. The plain letter keys N, F, E, L and T
 * choose a type and confirm at once.
 */
#include "dialogs/UnitSort.h"

#include "foundation/ModalResult.h"
#include "controls/RadioGroup.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFormSort::TFormSort(QWidget* owner) : DialogForm(owner)
{
    setObjectName(QStringLiteral("FormSort"));
    setWindowTitle(QStringLiteral("ソート"));
    RadioGroupType = new RadioGroup(QStringLiteral("ソートタイプ"),
                                    {QStringLiteral("ソートなし(&N)"), QStringLiteral("名前順(&F)"),
                                     QStringLiteral("拡張子順(&E)"), QStringLiteral("サイズ順(&L)"),
                                     QStringLiteral("日付順(&T)")},
                                    this);
    RadioGroupType->setObjectName(QStringLiteral("RadioGroupType"));
    RadioGroupDirection = new RadioGroup(QStringLiteral("方向"),
                                         {QStringLiteral("昇順(&U)"), QStringLiteral("降順(&R)")}, this);
    RadioGroupDirection->setObjectName(QStringLiteral("RadioGroupDirection"));
    ButtonOk = NewOkButton(this);
    Button2 = NewCancelButton(this, "Button2");

    // Each tag is a RadioGroupType index, and each key matches that item's mnemonic letter.
    struct Def { QAction** action; const char* name; int tag; Qt::Key key; };
    const Def defs[] = {
        {&ActionNone, "ActionNone", 0, Qt::Key_N},
        {&ActionFileName, "ActionFileName", 1, Qt::Key_F},
        {&ActionExtention, "ActionExtention", 2, Qt::Key_E},
        {&ActionSize, "ActionSize", 3, Qt::Key_L},
        {&ActionDate, "ActionDate", 4, Qt::Key_T},
    };
    for (const Def& d : defs) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(d.name));
        action->setData(d.tag);
        // The plain letter, without Alt, triggers the action anywhere in the dialog.
        action->setShortcut(QKeySequence(d.key));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, &TFormSort::ActionSortExecute);
        addAction(action);
        *d.action = action;
    }

    auto* groups = new QHBoxLayout;
    groups->addWidget(RadioGroupType);
    auto* right = new QVBoxLayout;
    right->addWidget(RadioGroupDirection);
    right->addStretch();
    right->addWidget(ButtonOk);
    right->addWidget(Button2);
    groups->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    // The dialog takes the size of its layout and can't be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormSort::SortTypeToItems(kelnor::FileSortType sortType, int& type, int& direction)
{
    // fstNone and any value outside the range give no sort, ascending.
    if (sortType <= kelnor::fstNone || sortType > kelnor::fstDateBig) {
        type = 0;
        direction = 0;
        return;
    }
    // Example: sort value 3 gives type 2 and direction 0, and value 4 gives type 2 and direction
    // 1.
    type = (sortType + 1) / 2;
    direction = (sortType + 1) % 2;
}

kelnor::FileSortType TFormSort::ItemsToSortType(int type, int direction)
{
    // A type outside 1 to 4, including -1 when nothing is chosen, means no sort; any direction
    // other than 1 counts as ascending.
    if (type <= 0 || type > 4)
        return kelnor::fstNone;
    // Example: type 2 with direction 1 gives 2*2 - 1 + 1 = 4, the inverse of SortTypeToItems.
    return static_cast<kelnor::FileSortType>(2 * type - 1 + (direction == 1 ? 1 : 0));
}

void TFormSort::SetSortType(kelnor::FileSortType sortType)
{
    int type = 0;
    int direction = 0;
    SortTypeToItems(sortType, type, direction);
    RadioGroupType->SetItemIndex(type);
    RadioGroupDirection->SetItemIndex(direction);
}

kelnor::FileSortType TFormSort::GetSortType() const
{
    return ItemsToSortType(RadioGroupType->ItemIndex(), RadioGroupDirection->ItemIndex());
}

void TFormSort::ActionSortExecute()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    // The tag selects the type and OK is clicked, so the key both chooses and confirms; the
    // direction keeps its current choice.
    RadioGroupType->SetItemIndex(action->data().toInt());
    ButtonOk->click();
}
