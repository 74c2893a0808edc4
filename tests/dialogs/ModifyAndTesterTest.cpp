// The single-entry modify dialog and the pattern tester frame.
#include "FakeQuestions.h"
#include "controls/AttribGroup.h"
#include "controls/LabeledEdit.h"
#include "controls/TimeStampGroup.h"
#include "dialogs/UnitModify.h"
#include "dialogs/UnitTestRegExp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Qt Test runs these private slots in the order they are declared, and a slot named with _data
// feeds the slot of the same name one row at a time. Each slot builds its own dialog or frame, so
// nothing carries over from one case to the next.
class ModifyAndTesterTest : public QObject {
    Q_OBJECT
private slots:
    void ModifyUntouchedChangesNothing();
    void ModifyAnyAttributeClickCountsAsChange();
    void ModifyOnlyReadOnlyCanBeChangedHere();
    void ModifyManualKeepsTextsAndNowFillsThem();
    void ModifyNameEditIsSeenOnlyWhenTyped();
    void TesterAnswers_data();
    void TesterAnswers();
    void TesterReadsItsLinkedControls();
    void TesterIsEnabledAsAWhole();
};

// Setting the name and the read-only box in code before show(), and then pressing OK, must not
// count as a user change. The dialog is accepted with result 1, neither change flag is set, the
// name edit is not modified, and the date fields stay disabled because no date mode was chosen.
void ModifyAndTesterTest::ModifyUntouchedChangesNothing()
{
    TFormModify dlg;
    dlg.LabeledEditName->setText(QStringLiteral("a.txt"));
    dlg.GroupBoxAttrib->CheckBoxReadOnly->setChecked(true);
    dlg.show();
    dlg.ButtonOk->click();
    QCOMPARE(dlg.result(), 1);
    QVERIFY(!dlg.IsAttribChanged());
    QVERIFY(!dlg.IsDateChanged());
    // QLineEdit::setText leaves isModified false, so only typed keys can raise this flag;
    // ModifyNameEditIsSeenOnlyWhenTyped checks the other side.
    QVERIFY(!dlg.LabeledEditName->Edit->isModified());
    QVERIFY(!dlg.GroupBoxDateTime->LabeledEditYear->isEnabled());
}

void ModifyAndTesterTest::ModifyAnyAttributeClickCountsAsChange()
{
    TFormModify dlg;
    // This is set before show() and the clicks, so the starting state is checked and it is not a
    // change.
    dlg.GroupBoxAttrib->CheckBoxReadOnly->setChecked(true);
    dlg.show();
    dlg.GroupBoxAttrib->CheckBoxReadOnly->click();
    dlg.GroupBoxAttrib->CheckBoxReadOnly->click(); // back to where it was
    // The two clicks put the box back to checked, yet the flag stays set. The change flag follows
    // clicks and does not compare the final state with the state at the start.
    QVERIFY(dlg.IsAttribChanged());
    QVERIFY(dlg.GroupBoxAttrib->CheckBoxReadOnly->isChecked());
}

// Read-only is the only attribute offered. The archive, hidden and system boxes are disabled from
// construction, with no call needed.
void ModifyAndTesterTest::ModifyOnlyReadOnlyCanBeChangedHere()
{
    TFormModify dlg;
    QVERIFY(dlg.GroupBoxAttrib->CheckBoxReadOnly->isEnabled());
    QVERIFY(!dlg.GroupBoxAttrib->CheckBoxArchive->isEnabled());
    QVERIFY(!dlg.GroupBoxAttrib->CheckBoxHidden->isEnabled());
    QVERIFY(!dlg.GroupBoxAttrib->CheckBoxSystem->isEnabled());
}

void ModifyAndTesterTest::ModifyManualKeepsTextsAndNowFillsThem()
{
    TFormModify dlg;
    // The year is typed while the fields are still disabled, to show that clicking Manual keeps
    // what is already in them.
    dlg.GroupBoxDateTime->LabeledEditYear->setText(QStringLiteral("1999"));
    dlg.GroupBoxDateTime->ButtonManual->click();
    // Manual alone counts as a date change. It enables the whole row from year to seconds.
    QVERIFY(dlg.IsDateChanged());
    QVERIFY(dlg.GroupBoxDateTime->LabeledEditYear->isEnabled());
    QVERIFY(dlg.GroupBoxDateTime->LabeledEditSec->isEnabled());
    QCOMPARE(dlg.GroupBoxDateTime->LabeledEditYear->text(), QStringLiteral("1999"));
    // Fields are shown two digits wide: month 1 reads "01", not "1".
    QCOMPARE(dlg.GroupBoxDateTime->LabeledEditMonth->text(), QStringLiteral("01"));

    TFormModify now;
    // A second dialog is used so the "Now" path starts from untouched fields and not from the
    // manual text above.
    now.GroupBoxDateTime->ButtonDateNow->click();
    QVERIFY(now.IsDateChanged());
    QCOMPARE(now.GroupBoxDateTime->LabeledEditYear->text(), QString::number(QDate::currentDate().year()));
    // The month is zero-padded, so March must read "03". The year is compared unpadded.
    QCOMPARE(now.GroupBoxDateTime->LabeledEditMonth->text(), QString::asprintf("%02d", QDate::currentDate().month()));
    // Seconds are checked only by length, because the clock may move on between the click and this
    // line; 7 seconds must still read "07".
    QCOMPARE(now.GroupBoxDateTime->LabeledEditSec->text().size(), 2);
}

void ModifyAndTesterTest::ModifyNameEditIsSeenOnlyWhenTyped()
{
    TFormModify dlg;
    dlg.LabeledEditName->setText(QStringLiteral("a.txt"));
    dlg.show();
    // End puts the caret after "a.txt", so the "2" typed next is appended, giving "a.txt2" and not
    // "2a.txt".
    QTest::keyClick(dlg.LabeledEditName->Edit, Qt::Key_End);
    QTest::keyClicks(dlg.LabeledEditName->Edit, QStringLiteral("2"));
    QVERIFY(dlg.LabeledEditName->Edit->isModified());
    QCOMPARE(dlg.LabeledEditName->text(), QStringLiteral("a.txt2"));
}

void ModifyAndTesterTest::TesterAnswers_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("exc");
    QTest::addColumn<bool>("regexp");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QString>("sample");
    // The answer column is compared with the box text and icon in TesterAnswers. Any value other
    // than OK or NG is handled as an error.
    QTest::addColumn<QString>("answer"); // OK, NG or error

    // This sample is also the frame's default test text, which TesterAnswers checks before it
    // overwrites it.
    const QString f = QStringLiteral("FileName.txt");
    QTest::newRow("wildcard suffix") << "*.txt" << "" << false << false << f << "OK";
    // Case counts unless ignore case is checked: "*.TXT" misses "FileName.txt" here and hits it in
    // the next row.
    QTest::newRow("capitals, case kept") << "*.TXT" << "" << false << false << f << "NG";
    QTest::newRow("capitals, case ignored") << "*.TXT" << "" << false << true << f << "OK";
    // "|" separates alternatives; the sample hits when any one of them matches, here the second.
    QTest::newRow("alternatives") << "*.doc|*.txt" << "" << false << false << f << "OK";
    // A hit on the exclusion pattern "File*" turns a matching sample into NG.
    QTest::newRow("exclusion") << "*.txt" << "File*" << false << false << f << "NG";
    // In wildcard mode "?" is a literal character, not a one-character wildcard. "FileName.tx?"
    // misses "FileName.txt", and "a?.txt" matches only itself.
    QTest::newRow("question mark is literal") << "FileName.tx?" << "" << false << false << f << "NG";
    QTest::newRow("question mark matches itself") << "a?.txt" << "" << false << false << "a?.txt" << "OK";
    // In regexp mode the whole sample must match. "File" alone misses, while "File.*" covers the
    // rest of the name.
    QTest::newRow("regex needs full match") << "File" << "" << true << false << f << "NG";
    QTest::newRow("regex full") << "File.*" << "" << true << false << f << "OK";
    // An empty sample is NG even against "*".
    QTest::newRow("empty sample, empty exclusion") << "*" << "" << false << false << "" << "NG";
    // An unbalanced "(" in the pattern, or "[" in the exclusion, gives an error box instead of an
    // OK or NG answer.
    QTest::newRow("bad pattern") << "(abc" << "" << true << false << f << "error";
    QTest::newRow("bad exclusion") << ".*" << "[a" << true << false << f << "error";
}

void ModifyAndTesterTest::TesterAnswers()
{
    QFETCH(QString, pattern);
    QFETCH(QString, exc);
    QFETCH(bool, regexp);
    QFETCH(bool, ignoreCase);
    QFETCH(QString, sample);
    QFETCH(QString, answer);

    // FakeQuestions collects the boxes the frame raises in Asked. Each row expects exactly one box
    // after the click.
    FakeQuestions questions;
    // The frame reads its pattern, exclusion and options through the pointers set below. The host
    // keeps those controls alive together with the frame for the whole case.
    QWidget host;
    QComboBox combo(&host);
    // QComboBox::setEditText has an effect only on an editable combo box, and any pattern text is
    // needed here, not a listed item.
    combo.setEditable(true);
    QLineEdit excEdit(&host);
    QCheckBox reBox(&host);
    QCheckBox icBox(&host);
    TFrameTestRegExp frame(&host);
    frame.ControlPattern = &combo;
    frame.ControlExcPattern = &excEdit;
    frame.CheckBoxRegexp = &reBox;
    frame.CheckBoxIgnoreCase = &icBox;
    QCOMPARE(frame.LabeledEditTest->text(), QStringLiteral("FileName.txt"));

    combo.setEditText(pattern);
    excEdit.setText(exc);
    reBox.setChecked(regexp);
    icBox.setChecked(ignoreCase);
    frame.LabeledEditTest->setText(sample);
    frame.ButtonTest->click();

    // Every outcome is a single box with an Ok button only. The answer is told by its text and
    // icon.
    QCOMPARE(questions.Asked.size(), 1);
    const AskedBox box = questions.Asked.first();
    QCOMPARE(box.Buttons, MsgButtons::Ok);
    if (answer == QLatin1String("OK")) {
        QCOMPARE(box.Text, QStringLiteral("[OK]Match!\r\nテスト文字列はこのパターンでヒットします"));
        QCOMPARE(box.Icon, MsgIcon::Information);
    } else if (answer == QLatin1String("NG")) {
        QCOMPARE(box.Text, QStringLiteral("[NG]Unmatch\r\nテスト文字列はこのパターンでヒットしません"));
        QCOMPARE(box.Icon, MsgIcon::Error);
    } else {
        // An error box carries the parser's message and not a "[OK]" or "[NG]" tag; its icon is
        // Error, as for NG.
        QVERIFY(!box.Text.startsWith(QLatin1Char('[')));
        QVERIFY(!box.Text.isEmpty());
        QCOMPARE(box.Icon, MsgIcon::Error);
    }
}

void ModifyAndTesterTest::TesterReadsItsLinkedControls()
{
    QLineEdit edit;
    edit.setText(QStringLiteral("abc"));
    QComboBox combo;
    combo.addItem(QStringLiteral("x*"));
    QCheckBox other;
    // GetControlText is static. A line edit gives its text and a combo box gives its current text,
    // here the only item "x*".
    QCOMPARE(TFrameTestRegExp::GetControlText(&edit), QStringLiteral("abc"));
    QCOMPARE(TFrameTestRegExp::GetControlText(&combo), QStringLiteral("x*"));
    // Any other widget type, and a null pointer, give an empty QString rather than failing.
    QCOMPARE(TFrameTestRegExp::GetControlText(&other), QString());
    QCOMPARE(TFrameTestRegExp::GetControlText(nullptr), QString());
}

void ModifyAndTesterTest::TesterIsEnabledAsAWhole()
{
    TFrameTestRegExp frame;
    // EnableTest switches the frame itself, so its children read as disabled through their parent
    // and are not switched one by one.
    frame.EnableTest(false);
    QVERIFY(!frame.isEnabled());
    QVERIFY(!frame.ButtonTest->isEnabled());
    QVERIFY(!frame.LabeledEditTest->isEnabled());
    frame.EnableTest(true);
    // Enabling the frame again makes the button report enabled once more.
    QVERIFY(frame.ButtonTest->isEnabled());
}

QTEST_MAIN(ModifyAndTesterTest)
#include "ModifyAndTesterTest.moc"
