#pragma once
// The "&Permission" group of the FTP modify dialogs: owner, group and
// others, each with read, write and execute boxes, laid out like a numeric
// keypad (7 8 9 read, 4 5 6 write, 1 2 3 execute).
//
// A grayed box is a bit that is kept as it is (bulk modify) or not known
// (an entry listed without Unix mode); a click makes it checked, and it
// never turns grayed again. Checked switches its bit on, unchecked off.
#include <QGroupBox>
#include <QString>

class QCheckBox;
class QVBoxLayout;

class PermissionGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit PermissionGroup(QWidget* parent = nullptr);

    // Fills the boxes from an entry's mode text (kelnor::ModeStringToBits):
    // two-state boxes for a known mode, every box grayed otherwise. The
    // special bits the text shows are kept for OctalText.
    void SetMode(const QString& mode);
    // Every box grayed: nothing changes until the user clicks.
    void SetAllGrayed();

    // Permission bits (0400 owner read ... 0001 others execute) of the
    // checked and of the unchecked boxes.
    unsigned CheckedBits() const;
    unsigned UncheckedBits() const;
    bool AnyNotGrayed() const;
    // Four octal digits: the special bits, owner, group, others. A digit
    // with a grayed box is "?"; the special digit is "?" while the mode is
    // not known and some box is grayed, "0" once all nine are chosen.
    QString OctalText() const;

    // The layout under the three groups, for a field of the dialog.
    QVBoxLayout* Below() const { return below_; }

    QGroupBox* GroupBoxOwner;
    QGroupBox* GroupBoxGroup;
    QGroupBox* GroupBoxEtc;
    QCheckBox* CheckBoxOwnerRead;
    QCheckBox* CheckBoxOwnerWrite;
    QCheckBox* CheckBoxOwnerExec;
    QCheckBox* CheckBoxGroupRead;
    QCheckBox* CheckBoxGroupWrite;
    QCheckBox* CheckBoxGroupExec;
    QCheckBox* CheckBoxEtcRead;
    QCheckBox* CheckBoxEtcWrite;
    QCheckBox* CheckBoxEtcExec;

signals:
    // The user clicked one of the boxes.
    void PermissionClicked();

private:
    QCheckBox* Box(int index) const; // 0 owner read ... 8 others execute

    bool specialKnown_ = false;
    unsigned special_ = 0;
    QVBoxLayout* below_;
};
