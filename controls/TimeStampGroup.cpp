/*
 * Builds the date and time group: six labelled edits, created disabled with fixed default texts,
 * with the date on the first row and the time on the second, each row ending in a button. Both
 * buttons enable all six edits and set DateChanged. ButtonDateNowClick also overwrites the edits
 * with the current local date and time. Nothing here clears DateChanged, so it tells the owner
 * whether either button was pressed.
 */
#include "controls/TimeStampGroup.h"

#include "controls/LabeledEdit.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Names the wrapper and its inner edit, caps the length and sizes the edit by that length. A
// length of 4 (the year) gets 56 pixels, and any other length gets 36.
LabeledEdit* MakeEdit(QWidget* parent, const char* name, const QString& label, const QString& text,
                      int maxLength)
{
    auto* edit = new LabeledEdit(label, parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->Edit->setObjectName(QString::fromLatin1(name) + QStringLiteral("Edit"));
    edit->Edit->setMaxLength(maxLength);
    edit->Edit->setFixedWidth(maxLength == 4 ? 56 : 36);
    edit->setText(text);
    // The edit starts disabled; only the two buttons enable it.
    edit->setEnabled(false);
    return edit;
}

} // namespace

TimeStampGroup::TimeStampGroup(QWidget* parent) : QGroupBox(QStringLiteral("&DateTime"), parent)
{
    setObjectName(QStringLiteral("GroupBoxDateTime"));
    LabeledEditYear = MakeEdit(this, "LabeledEditYear", QStringLiteral("&Year"), QStringLiteral("2004"), 4);
    LabeledEditMonth = MakeEdit(this, "LabeledEditMonth", QStringLiteral("Mon"), QStringLiteral("01"), 2);
    LabeledEditDay = MakeEdit(this, "LabeledEditDay", QStringLiteral("Day"), QStringLiteral("01"), 2);
    LabeledEditHour = MakeEdit(this, "LabeledEditHour", QStringLiteral("&Hour"), QStringLiteral("00"), 2);
    LabeledEditMin = MakeEdit(this, "LabeledEditMin", QStringLiteral("Min"), QStringLiteral("00"), 2);
    LabeledEditSec = MakeEdit(this, "LabeledEditSec", QStringLiteral("Sec"), QStringLiteral("00"), 2);
    ButtonDateNow = new QPushButton(QStringLiteral("現在の日付"), this);
    ButtonDateNow->setObjectName(QStringLiteral("ButtonDateNow"));
    ButtonManual = new QPushButton(QStringLiteral("任意"), this);
    ButtonManual->setObjectName(QStringLiteral("ButtonManual"));
    connect(ButtonDateNow, &QPushButton::clicked, this, &TimeStampGroup::ButtonDateNowClick);
    connect(ButtonManual, &QPushButton::clicked, this, &TimeStampGroup::ButtonManualClick);

    auto* layout = new QGridLayout(this);
    layout->addWidget(LabeledEditYear, 0, 0);
    layout->addWidget(LabeledEditMonth, 0, 1);
    layout->addWidget(LabeledEditDay, 0, 2);
    // The buttons sit at the bottom of their cells so they line up with the edits rather than with
    // the captions above them.
    layout->addWidget(ButtonDateNow, 0, 3, Qt::AlignBottom);
    layout->addWidget(LabeledEditHour, 1, 0);
    layout->addWidget(LabeledEditMin, 1, 1);
    layout->addWidget(LabeledEditSec, 1, 2);
    layout->addWidget(ButtonManual, 1, 3, Qt::AlignBottom);
    // The empty stretching column 4 takes the spare width, so the controls stay packed to the
    // left.
    layout->setColumnStretch(4, 1);
}

void TimeStampGroup::EnableEdits()
{
    for (LabeledEdit* e : {LabeledEditYear, LabeledEditMonth, LabeledEditDay, LabeledEditHour,
                           LabeledEditMin, LabeledEditSec})
        e->setEnabled(true);
}

void TimeStampGroup::ButtonManualClick()
{
    EnableEdits();
    DateChanged = true;
}

void TimeStampGroup::ButtonDateNowClick()
{
    EnableEdits();
    DateChanged = true;
    // Date and time come from one reading, so they cannot straddle a second or midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    // The padding matches the maximum lengths set in MakeEdit: 9:05:03 fills the time edits with
    // "09", "05" and "03".
    LabeledEditYear->setText(QString::asprintf("%04d", d.year()));
    LabeledEditMonth->setText(QString::asprintf("%02d", d.month()));
    LabeledEditDay->setText(QString::asprintf("%02d", d.day()));
    LabeledEditHour->setText(QString::asprintf("%02d", t.hour()));
    LabeledEditMin->setText(QString::asprintf("%02d", t.minute()));
    LabeledEditSec->setText(QString::asprintf("%02d", t.second()));
}
