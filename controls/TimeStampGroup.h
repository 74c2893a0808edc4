#pragma once
// The "&DateTime" group of the modify dialogs: six edits for a local date and
// time, disabled until the user presses "現在の日付" (fills in now) or "任意"
// (keeps the texts); either press sets DateChanged.
#include <QGroupBox>

class LabeledEdit;
class QPushButton;

class TimeStampGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TimeStampGroup(QWidget* parent = nullptr);

    LabeledEdit* LabeledEditYear;
    LabeledEdit* LabeledEditMonth;
    LabeledEdit* LabeledEditDay;
    LabeledEdit* LabeledEditHour;
    LabeledEdit* LabeledEditMin;
    LabeledEdit* LabeledEditSec;
    QPushButton* ButtonDateNow;
    QPushButton* ButtonManual;

    bool DateChanged = false;

public slots:
    void ButtonDateNowClick();
    void ButtonManualClick();

private:
    void EnableEdits();
};
