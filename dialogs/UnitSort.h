#pragma once
// Chooses a list's sort order as a type (none, name, extension, size, date)
// and a direction. The keys N, F, E, L and T pick a type and close at once.
#include "controls/DialogForm.h"
#include "filelist/core/FileData.h"

class QAction;
class QPushButton;
class RadioGroup;

class TFormSort : public DialogForm {
    Q_OBJECT
public:
    explicit TFormSort(QWidget* owner = nullptr);

    // The list's sort order to and from the two radio groups: type 0 is no
    // sort whatever the direction; type t > 0 is fstNone + 2t - 1 + direction.
    static void SortTypeToItems(kelnor::FileSortType sortType, int& type, int& direction);
    static kelnor::FileSortType ItemsToSortType(int type, int direction);
    void SetSortType(kelnor::FileSortType sortType);
    kelnor::FileSortType GetSortType() const;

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
