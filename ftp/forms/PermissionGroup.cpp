/*
 * Shows the nine Unix permission bits as check boxes and converts between the boxes and mode bits.
 * Box index i (0 owner read to 8 others execute) stands for bit 0400 >> i, so CheckedBits and
 * UncheckedBits each build one mask, and a bit in neither mask is a grayed box. SetMode fills the
 * boxes from a mode text and keeps the special digit. OctalText reads the boxes back as four
 * digits, with "?" for each group that still has a grayed box.
 */
#include "ftp/forms/PermissionGroup.h"

#include "filelist/core/FileData.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

unsigned BitOf(int index)
{
    // Valid for index 0 to 8 only: 0 gives 0400 (owner read), 5 gives 0400 >> 5 = 010 (group
    // execute), 8 gives 0001 (others execute).
    return 0400u >> index;
}

} // namespace

PermissionGroup::PermissionGroup(QWidget* parent) : QGroupBox(QStringLiteral("&Permission"), parent)
{
    setObjectName(QStringLiteral("GroupBoxPermission"));
    auto group = [this](const char* name, const QString& caption, const char* const boxNames[3],
                        const QString boxCaptions[3], QCheckBox** boxes[3]) {
        auto* g = new QGroupBox(caption, this);
        g->setObjectName(QString::fromLatin1(name));
        auto* column = new QVBoxLayout(g);
        for (int i = 0; i < 3; ++i) {
            auto* box = new QCheckBox(boxCaptions[i], g);
            box->setObjectName(QString::fromLatin1(boxNames[i]));
            // clicked is emitted after the box has taken its new state, so a PermissionClicked
            // listener already reads the state the click chose.
            connect(box, &QCheckBox::clicked, this, [this, box] {
                // A grayed box, once clicked, is a choice for good.
                box->setTristate(false);
                emit PermissionClicked();
            });
            column->addWidget(box);
            *boxes[i] = box;
        }
        return g;
    };
    const char* const ownerNames[3] = {"CheckBoxOwnerRead", "CheckBoxOwnerWrite", "CheckBoxOwnerExec"};
    const QString ownerCaptions[3] = {QStringLiteral("Read(&7)"), QStringLiteral("Write(&4)"),
                                      QStringLiteral("Exec(&1)")};
    // Addresses of the members, so the lambda can store each box it creates in its named field.
    QCheckBox** owner[3] = {&CheckBoxOwnerRead, &CheckBoxOwnerWrite, &CheckBoxOwnerExec};
    GroupBoxOwner = group("GroupBoxOwner", QStringLiteral("&Owner"), ownerNames, ownerCaptions, owner);
    const char* const groupNames[3] = {"CheckBoxGroupRead", "CheckBoxGroupWrite", "CheckBoxGroupExec"};
    const QString groupCaptions[3] = {QStringLiteral("Read(&8)"), QStringLiteral("Write(&5)"),
                                      QStringLiteral("Exec(&2)")};
    QCheckBox** grp[3] = {&CheckBoxGroupRead, &CheckBoxGroupWrite, &CheckBoxGroupExec};
    GroupBoxGroup = group("GroupBoxGroup", QStringLiteral("&Group"), groupNames, groupCaptions, grp);
    const char* const etcNames[3] = {"CheckBoxEtcRead", "CheckBoxEtcWrite", "CheckBoxEtcExec"};
    const QString etcCaptions[3] = {QStringLiteral("Read(&9)"), QStringLiteral("Write(&6)"),
                                    QStringLiteral("Exec(&3)")};
    QCheckBox** etc[3] = {&CheckBoxEtcRead, &CheckBoxEtcWrite, &CheckBoxEtcExec};
    GroupBoxEtc = group("GroupBoxEtc", QStringLiteral("&Etc"), etcNames, etcCaptions, etc);

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(GroupBoxOwner);
    row->addWidget(GroupBoxGroup);
    row->addWidget(GroupBoxEtc);
    layout->addLayout(row);
    below_ = new QVBoxLayout;
    layout->addLayout(below_);
}

QCheckBox* PermissionGroup::Box(int index) const
{
    // The order here must match BitOf's shifts. An index outside 0 to 8 reads past the array.
    QCheckBox* const boxes[9] = {CheckBoxOwnerRead, CheckBoxOwnerWrite, CheckBoxOwnerExec,
                                 CheckBoxGroupRead, CheckBoxGroupWrite, CheckBoxGroupExec,
                                 CheckBoxEtcRead,   CheckBoxEtcWrite,   CheckBoxEtcExec};
    return boxes[index];
}

void PermissionGroup::SetMode(const QString& mode)
{
    unsigned bits = 0;
    // specialKnown_ is true only when the text converts. The three bits above the nine permission
    // bits become the special digit: for example, bits 04755 give special_ 4. An unknown mode
    // leaves special_ at 0.
    specialKnown_ = kelnor::ModeStringToBits(mode, bits);
    special_ = specialKnown_ ? (bits >> 9) & 7 : 0;
    if (!specialKnown_) {
        SetAllGrayed();
        return;
    }
    for (int i = 0; i < 9; ++i) {
        // Two-state again before the value is set, so a box grayed by an earlier SetMode or
        // SetAllGrayed can hold only checked or unchecked.
        Box(i)->setTristate(false);
        Box(i)->setChecked(bits & BitOf(i));
    }
}

void PermissionGroup::SetAllGrayed()
{
    for (int i = 0; i < 9; ++i) {
        Box(i)->setTristate(true);
        Box(i)->setCheckState(Qt::PartiallyChecked);
    }
}

unsigned PermissionGroup::CheckedBits() const
{
    unsigned bits = 0;
    for (int i = 0; i < 9; ++i)
        if (Box(i)->checkState() == Qt::Checked) bits |= BitOf(i);
    return bits;
}

unsigned PermissionGroup::UncheckedBits() const
{
    unsigned bits = 0;
    for (int i = 0; i < 9; ++i)
        if (Box(i)->checkState() == Qt::Unchecked) bits |= BitOf(i);
    return bits;
}

bool PermissionGroup::AnyNotGrayed() const
{
    // True as soon as one box is checked or unchecked, whatever its value.
    return (CheckedBits() | UncheckedBits()) != 0;
}

QString PermissionGroup::OctalText() const
{
    const unsigned checked = CheckedBits();
    const unsigned known = checked | UncheckedBits();
    // For a known mode this is the special digit. For an unknown mode it is "?" until all nine
    // boxes are chosen (known == 0777), then "0", because special_ was reset.
    QString out = specialKnown_ || known == 0777u ? QString(QChar(u'0' + special_)) : QStringLiteral("?");
    for (int shift : {6, 3, 0}) {
        // Example: every box chosen with 0750 checked gives "0750". With group write still grayed,
        // the group part of known is 5, not 7, so the text becomes "07?0".
        if (((known >> shift) & 7) != 7) out += u'?';
        else out += QChar(u'0' + ((checked >> shift) & 7));
    }
    return out;
}
