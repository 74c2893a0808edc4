#pragma once
// Chooses a list's sort order as a type (none, name, extension, size, date)
// and a direction. The keys N, F, E, L and T pick a type and close at once.
#include "dialogs/DialogForm.h"

class QAction;
class QPushButton;
class RadioGroup;

class TFormSort : public DialogForm {
    Q_OBJECT
public:
    explicit TFormSort(QWidget* owner = nullptr);

    // The list's sort order (the numbers of kelnor::FileSortType, fstNone 0 ..
    // fstDateBig 8) to and from the two radio groups. Out-of-range values
    // preset "no sort, ascending".
    static void SortTypeToItems(int sortType, int& type, int& direction);
    static int ItemsToSortType(int type, int direction);
    void SetSortType(int sortType);
    int GetSortType() const;

    RadioGroup* RadioGroupType;
    RadioGroup* RadioGroupDirection;
    QPushButton* ButtonOk;
    QPushButton* Button2;

    QAction* ActionNone;
    QAction* ActionFileName;
    QAction* ActionExtention;
    QAction* ActionSize;
    QAction* ActionDate;

public slots:
    void ActionSortExecute();
};
