#pragma once
// Inside the settings dialog's page files: the builders of the pages that
// live in other files, and the one layout rule they share. The dialog
// itself sees only BuildConfigPages (UnitConfig.h).
#include <QVBoxLayout>
#include <QWidget>

class QHBoxLayout;
class QListWidget;
class QPushButton;
class QToolButton;
class TFormConfig;

void BuildFtpPage(TFormConfig& form);
void BuildUserPage(TFormConfig& form);

// The column layout of a page or group, made on first use.
inline QVBoxLayout* Column(QWidget* w)
{
    if (auto* layout = qobject_cast<QVBoxLayout*>(w->layout()))
        return layout;
    return new QVBoxLayout(w);
}

// The up and down arrows beside a list that the user orders, named
// name + "Next" (up) and name + "Prev" (down), in a column at the end of
// row, with optional labels above and below them.
struct UpDownArrows {
    QToolButton* Next;
    QToolButton* Prev;
};
UpDownArrows AddUpDownArrows(QWidget* page, QHBoxLayout* row, const char* name, QWidget* above = nullptr,
                             QWidget* below = nullptr);

// The current row of a list or list view when it is selected, else null.
template <class List>
auto SelectedRow(const List* list)
{
    auto* item = list->currentItem();
    return item && item->isSelected() ? item : nullptr;
}

// Moves the selected row one place up (next) or down, keeping it selected;
// nothing at either end or without a selection.
void MoveSelectedRow(QListWidget* list, bool next);

// The "新規追加(&A)" and "削除(&D)" buttons of a list page, in a row below it.
struct AddDeleteButtons {
    QPushButton* Add;
    QPushButton* Delete;
};
AddDeleteButtons AddListButtons(QWidget* page, const char* addName, const char* deleteName);
