/*
 * Builds four check boxes in a two-by-two grid and reads their states back as attribute bit masks;
 * a click on any of them is passed on as AttribClicked.
 */
#include "controls/AttribGroup.h"

#include <QCheckBox>
#include <QGridLayout>

namespace {

constexpr unsigned kReadOnly = 0x1;
constexpr unsigned kHidden = 0x2;
constexpr unsigned kSystem = 0x4;
constexpr unsigned kArchive = 0x20;

} // namespace

AttribGroup::AttribGroup(bool triState, QWidget* parent)
    : QGroupBox(QStringLiteral("&Attribute"), parent)
{
    setObjectName(QStringLiteral("GroupBoxAttrib"));
    auto make = [this, triState](const char* name, const QString& caption) {
        auto* box = new QCheckBox(caption, this);
        box->setObjectName(QString::fromLatin1(name));
        box->setTristate(triState);
        // Three-state boxes start grayed, so a bulk modify changes no attribute until a box is
        // clicked.
        if (triState)
            box->setCheckState(Qt::PartiallyChecked);
        connect(box, &QCheckBox::clicked, this, &AttribGroup::AttribClicked);
        return box;
    };
    CheckBoxArchive = make("CheckBoxArchive", QStringLiteral("Archive(&1)"));
    CheckBoxHidden = make("CheckBoxHidden", QStringLiteral("Hidden(&2)"));
    CheckBoxReadOnly = make("CheckBoxReadOnly", QStringLiteral("ReadOnly(&3)"));
    CheckBoxSystem = make("CheckBoxSystem", QStringLiteral("System(&4)"));
    // Disabled boxes still report their states, so BitsIn counts them like ReadOnly.
    CheckBoxArchive->setEnabled(false);
    CheckBoxHidden->setEnabled(false);
    CheckBoxSystem->setEnabled(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(CheckBoxArchive, 0, 0);
    layout->addWidget(CheckBoxHidden, 0, 1);
    layout->addWidget(CheckBoxReadOnly, 1, 0);
    layout->addWidget(CheckBoxSystem, 1, 1);
}

namespace {

// Sets the bit of each box whose state is exactly state: ReadOnly checked with the others grayed
// gives 0x1 for Checked and 0x26 for PartiallyChecked.
unsigned BitsIn(const AttribGroup& g, Qt::CheckState state)
{
    unsigned bits = 0;
    if (g.CheckBoxArchive->checkState() == state) bits |= kArchive;
    if (g.CheckBoxHidden->checkState() == state) bits |= kHidden;
    if (g.CheckBoxReadOnly->checkState() == state) bits |= kReadOnly;
    if (g.CheckBoxSystem->checkState() == state) bits |= kSystem;
    return bits;
}

} // namespace

unsigned AttribGroup::CheckedBits() const
{
    return BitsIn(*this, Qt::Checked);
}

unsigned AttribGroup::UncheckedBits() const
{
    return BitsIn(*this, Qt::Unchecked);
}

bool AttribGroup::AnyNotGrayed() const
{
    // Only all four grayed gives 0x27 and false; a two-state group is never grayed, so it always
    // gives true.
    return BitsIn(*this, Qt::PartiallyChecked) != (kArchive | kHidden | kReadOnly | kSystem);
}
