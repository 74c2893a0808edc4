#pragma once
// The "&Attribute" group of the modify dialogs: Archive 0x20, Hidden 0x2,
// ReadOnly 0x1, System 0x4. Archive and System do not exist on this platform
// and Hidden follows the name (a leading "."), so only ReadOnly can be
// changed; the other boxes show the state and are disabled.
// Three-state boxes (bulk modify): checked sets, unchecked clears, grayed
// leaves the attribute alone.
#include <QGroupBox>

class QCheckBox;

class AttribGroup : public QGroupBox {
    Q_OBJECT
public:
    AttribGroup(bool triState, QWidget* parent = nullptr);

    // Two-state: the bits of the ticked boxes. Three-state: the bits to set
    // (checked) and to clear (unchecked).
    unsigned CheckedBits() const;
    unsigned UncheckedBits() const;
    // True when at least one box is not grayed.
    bool AnyNotGrayed() const;

    QCheckBox* CheckBoxArchive;
    QCheckBox* CheckBoxHidden;
    QCheckBox* CheckBoxReadOnly;
    QCheckBox* CheckBoxSystem;

signals:
    // The user clicked one of the boxes.
    void AttribClicked();
};
