#pragma once
// A captioned group of radio buttons with one chosen item or none, laid out in
// columns; the item index is what the dialogs read and store.
#include <QGroupBox>
#include <QStringList>
#include <vector>

class QButtonGroup;
class QRadioButton;

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr,
               int columns = 1);

    // -1 when no item is chosen.
    int ItemIndex() const;
    // An index outside the items chooses none.
    void SetItemIndex(int index);
    int Count() const { return static_cast<int>(Buttons.size()); }
    QRadioButton* Button(int index) const { return Buttons.at(static_cast<size_t>(index)); }

signals:
    // The user (or a programmatic click()) chose an item.
    void Clicked(int index);

private:
    QButtonGroup* Group;
    std::vector<QRadioButton*> Buttons;
};
