/*
 * Lays out one radio button per item in a grid, filling each column top to bottom. Each button is
 * registered in a QButtonGroup under its item index, so the group's checked id is the item index
 * and clicks arrive as Clicked(index).
 */
#include "controls/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, QWidget* parent,
                       int columns)
    : QGroupBox(caption, parent), Group(new QButtonGroup(this))
{
    auto* layout = new QGridLayout(this);
    if (columns < 1)
        columns = 1;
    // This is the number of rows per column, rounded up. For 5 items in 2 columns it gives 3 rows:
    // items 0 to 2 fill column 0 and items 3 and 4 fill column 1.
    const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        Group->addButton(button, i);
        Buttons.push_back(button);
        // Column-major like the VCL radio group.
        layout->addWidget(button, rows ? i % rows : 0, rows ? i / rows : 0);
    }
    connect(Group, &QButtonGroup::idClicked, this, &RadioGroup::Clicked);
}

int RadioGroup::ItemIndex() const
{
    return Group->checkedId();
}

void RadioGroup::SetItemIndex(int index)
{
    // An index in range checks its button, and the exclusive group unchecks the others.
    if (index >= 0 && index < Count()) {
        Buttons[static_cast<size_t>(index)]->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; lift that to clear it.
    Group->setExclusive(false);
    for (auto* b : Buttons)
        b->setChecked(false);
    Group->setExclusive(true);
}
