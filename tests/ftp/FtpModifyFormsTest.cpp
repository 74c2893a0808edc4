// The FTP modify and bulk-modify dialogs, driven offscreen: the permission
// boxes to the permission text and back, and what the dialogs answer.
#include "../dialogs/DialogTestUtil.h"
#include "controls/AttribGroup.h"
#include "controls/LabeledEdit.h"
#include "controls/RadioGroup.h"
#include "dialogs/UnitModifyAll.h"
#include "foundation/ModifyAllParams.h"
#include "foundation/FtpModifyQuestions.h"
#include "ftp/forms/UnitFtpModify.h"
#include "ftp/forms/UnitFtpModifyAll.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <algorithm>

namespace {

// The nine boxes in mode-text order: owner read ... others execute.
QList<QCheckBox*> Boxes(PermissionGroup* g)
{
    // The order is the one BoxText and Click index by: place 0 is owner read and place 8 is others
    // execute. This matches the nine letters after the type letter of a mode text such as
    // "drwxr-xr-x".
    return {g->CheckBoxOwnerRead, g->CheckBoxOwnerWrite, g->CheckBoxOwnerExec,
            g->CheckBoxGroupRead, g->CheckBoxGroupWrite, g->CheckBoxGroupExec,
            g->CheckBoxEtcRead,   g->CheckBoxEtcWrite,   g->CheckBoxEtcExec};
}

// The boxes as a text: the letter when checked, "-" unchecked, "." grayed.
QString BoxText(PermissionGroup* g)
{
    // letters[i] is the letter shown for place i, so a fully checked group reads "rwxrwxrwx".
    static const char letters[] = "rwxrwxrwx";
    QString out;
    const QList<QCheckBox*> boxes = Boxes(g);
    for (int i = 0; i < 9; ++i) {
        // Any state but Checked and Unchecked, that is Qt::PartiallyChecked, prints ".". A bit the
        // form does not know therefore reads apart from one that is cleared.
        switch (boxes[i]->checkState()) {
        case Qt::Checked: out += QLatin1Char(letters[i]); break;
        case Qt::Unchecked: out += u'-'; break;
        default: out += u'.'; break;
        }
    }
    return out;
}

// Clicks the boxes given by their place in BoxText, "0" to "8", in order.
void Click(PermissionGroup* g, const QString& places)
{
    const QList<QCheckBox*> boxes = Boxes(g);
    // Each character's digit value is the index into Boxes, so "012" clicks owner read, write and
    // execute in that order. A place given twice clicks that box twice: a tristate box that starts
    // grayed goes checked, then unchecked, under "88".
    for (QChar c : places) boxes[c.digitValue()]->click();
}

} // namespace

class FtpModifyFormsTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the entry's listed mode and the places to click. It then gives the expected
    // box text, the numeric field's text and the form's PermissionChanged flag.
    void modifyFieldsFollowTheModeAndTheClicks_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QString>("boxes");
        QTest::addColumn<QString>("numeric");
        QTest::addColumn<bool>("changed");
        QTest::newRow("plain folder") << "drwxr-xr-x" << "" << "rwxr-xr-x" << "0755" << false;
        // A lower-case "s" in the owner execute place is setuid with execute. The box shows "x"
        // and the first digit is 4: 4755.
        QTest::newRow("setuid with execute") << "drwsr-xr-x" << "" << "rwxr-xr-x" << "4755" << false;
        // An upper-case "S" is setuid without execute. Clicking place 2 turns owner execute on and
        // keeps setuid, so 0644 + 0100 + 04000 gives 4744.
        QTest::newRow("setuid kept through a click") << "-rwSr--r--" << "2" << "rwxr--r--" << "4744" << true;
        // "s" in the group place and "t" in the others place give setgid 2 plus sticky 1, that is
        // 3755. Clicking place 7 adds others write, 0002, for 3757.
        QTest::newRow("setgid and sticky") << "drwxr-sr-t" << "7" << "rwxr-xrwx" << "3757" << true;
        // "T" is sticky without others execute, so the last box is unchecked while the first digit
        // stays 1: 1776.
        QTest::newRow("sticky without execute") << "drwxrwxrwT" << "" << "rwxrwxrw-" << "1776" << false;
        QTest::newRow("others execute") << "-rw-r--r--" << "8" << "rw-r--r-x" << "0645" << true;
        QTest::newRow("clicked back") << "-rw-r--r--" << "88" << "rw-r--r--" << "0644" << true;
        // An empty mode leaves every box grayed and every digit "?", and nothing counts as changed
        // until a click.
        QTest::newRow("no Unix mode") << "" << "" << "........." << "????" << false;
        // With only the type letter, clicking places 0 to 2 makes the owner digit known, 7. The
        // others stay "?", the special-bit digit included.
        QTest::newRow("no Unix mode, owner chosen") << "d" << "012" << "rwx......" << "?7??" << true;
        // Clicking all nine makes every digit known. Place 8, clicked twice, ends unchecked, so
        // the others digit is 6, and the first digit then reads 0.
        QTest::newRow("no Unix mode, all chosen") << "" << "0123456788" << "rwxrwxrw-" << "0776" << true;
        // A link's listed bits are shown grayed, not as rwxrwxrwx, and no digit is known.
        QTest::newRow("a link's bits are not its target's") << "lrwxrwxrwx" << "" << "........." << "????" << false;
    }
    void modifyFieldsFollowTheModeAndTheClicks()
    {
        QFETCH(QString, mode);
        QFETCH(QString, clicks);
        TFormFtpModify f;
        f.SetEntry(QStringLiteral("a.txt"), mode);
        f.show();
        // Loading the entry must not count as a change by itself; only the clicks below may set
        // the flag.
        QVERIFY(!f.PermissionChanged);
        Click(f.GroupBoxPermission, clicks);
        QTEST(BoxText(f.GroupBoxPermission), "boxes");
        QTEST(f.LabeledEditPermissionValue->text(), "numeric");
        QTEST(f.PermissionChanged, "changed");
        // The numeric field takes no typing; the test checks it only as text that follows the
        // boxes.
        QVERIFY(f.LabeledEditPermissionValue->Edit->isReadOnly());
        QCOMPARE(f.LabeledEditName->text(), QStringLiteral("a.txt"));
    }

    void modifyGivesALinkNoBoxesToClick()
    {
        TFormFtpModify f;
        f.SetEntry(QStringLiteral("ldir"), QStringLiteral("lrwxrwxrwx"));
        f.show();
        // The whole group is disabled for a link, and its tool tip gives the reason.
        QVERIFY(!f.GroupBoxPermission->isEnabled());
        QCOMPARE(f.GroupBoxPermission->toolTip(), QStringLiteral("シンボリックリンクのパーミッションは変更できません"));
        // QAbstractButton::click does nothing on a disabled button, so these nine clicks leave
        // PermissionChanged false.
        Click(f.GroupBoxPermission, QStringLiteral("012345678"));
        QVERIFY(!f.PermissionChanged);
        // The same form loaded again with a folder must enable the group and clear the link's tool
        // tip. SetEntry therefore resets both on each call.
        f.SetEntry(QStringLiteral("dir"), QStringLiteral("drwxr-xr-x"));
        QVERIFY(f.GroupBoxPermission->isEnabled());
        QVERIFY(f.GroupBoxPermission->toolTip().isEmpty());
    }

    void askModifyAnswersTheEditsOnlyOnOk()
    {
        FtpModifyQuestion q;
        q.Name = QStringLiteral("old.txt");
        q.Mode = QStringLiteral("-rw-r-----");
        // The lambda is handed the modal dialog that AskFtpModify opens, and it acts as the user
        // would.
        OnNextModal([](QDialog* d) {
            auto* f = static_cast<TFormFtpModify*>(d);
            QCOMPARE(f->windowTitle(), QStringLiteral("編集"));
            // "-rw-r-----" shows as 0640 before any click.
            QCOMPARE(f->LabeledEditPermissionValue->text(), QStringLiteral("0640"));
            // Selecting the whole name first makes the typed text replace it rather than join it.
            f->LabeledEditName->Edit->selectAll();
            QTest::keyClicks(f->LabeledEditName->Edit, QStringLiteral("new.txt"));
            // Others read adds 0004, so the answer's PermissionText is 0644.
            f->GroupBoxPermission->CheckBoxEtcRead->click();
            f->ButtonOk->click();
        });
        // Ok answers true and writes the edits back into q: the new name, the four-digit mode and
        // a change flag for each.
        QVERIFY(AskFtpModify(q));
        QVERIFY(q.NameChanged);
        QCOMPARE(q.Name, QStringLiteral("new.txt"));
        QVERIFY(q.PermissionChanged);
        QCOMPARE(q.PermissionText, QStringLiteral("0644"));

        // Nothing touched: no change of either kind.
        FtpModifyQuestion untouched;
        untouched.Name = QStringLiteral("a");
        untouched.Mode = QStringLiteral("-rw-------");
        OnNextModal([](QDialog* d) { static_cast<TFormFtpModify*>(d)->ButtonOk->click(); });
        // Ok with nothing touched still answers true, but neither flag is set, so there is no
        // change to send.
        QVERIFY(AskFtpModify(untouched));
        QVERIFY(!untouched.NameChanged && !untouched.PermissionChanged);

        // A click and then Escape closes the dialog without Ok, and AskFtpModify answers false.
        OnNextModal([](QDialog* d) {
            static_cast<TFormFtpModify*>(d)->GroupBoxPermission->CheckBoxOwnerExec->click();
            QTest::keyClick(d, Qt::Key_Escape);
        });
        QVERIFY(!AskFtpModify(untouched));
    }

    // Each row gives the places clicked in the bulk dialog, the set and clear masks it then
    // reports, and the box text. Every box starts grayed, meaning that bit is left as it is.
    void bulkBoxesGiveTheMasks_data()
    {
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<uint>("set");
        QTest::addColumn<uint>("clear");
        QTest::addColumn<QString>("boxes");
        QTest::newRow("nothing") << "" << 0u << 0u << ".........";
        QTest::newRow("on") << "0" << 0400u << 0u << "r........";
        // A grayed box clicked twice goes checked, then unchecked, so others execute, 0001, lands
        // in the clear mask.
        QTest::newRow("off") << "88" << 0u << 0001u << "........-";
        // Three clicks go grayed, checked, unchecked, checked. Once left, the grayed state is not
        // reached again, so group write, 0020, is set.
        QTest::newRow("never grayed again") << "444" << 0020u << 0u << "....w....";
        // Places 0, 3 and 6 are the three read boxes: 0400 + 0040 + 0004 = 0444.
        QTest::newRow("mixed") << "036" << 0444u << 0u << "r..r..r..";
        // Owner write clicked once sets 0200. Group read and others write, clicked twice each,
        // clear 0040 and 0002, which is 0042 in all.
        QTest::newRow("mixed off") << "13377" << 0200u << 0042u << ".w.-...-.";
    }
    void bulkBoxesGiveTheMasks()
    {
        QFETCH(QString, clicks);
        QFETCH(uint, set);
        QFETCH(uint, clear);
        // StateFiles gives the dialog a state file of its own for the test; ReadBack reads what
        // the dialog stored there.
        StateFiles files;
        TFormFtpModifyAll f;
        f.show();
        // The attribute group stays hidden; the permission boxes are shown in its place.
        QVERIFY(!f.GroupBoxAttrib->isVisible());
        QVERIFY(f.GroupBoxPermission->isVisible());
        Click(f.GroupBoxPermission, clicks);
        QTEST(BoxText(f.GroupBoxPermission), "boxes");
        // Any click counts as a change, including one that ends unchecked, since unchecked is a
        // bit to clear and not one to leave.
        QCOMPARE(f.IsPermissionChanged(), !clicks.isEmpty());
        QCOMPARE(f.GetPermissionSet(), set);
        QCOMPARE(f.GetPermissionClear(), clear);
    }

    void bulkTabOrderRunsThroughThePermissionsToOk()
    {
        StateFiles files;
        TFormFtpModifyAll f;
        f.show();
        QList<QWidget*> chain;
        QWidget* w = f.ChgFNameCheckBox;
        // The walk keeps each widget Tab reaches: one that takes Tab focus, is visible in the form
        // and is enabled. The cap of 100 ends the walk if the chain never comes back to its start.
        do {
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&f) && w->isEnabled()) chain << w;
            w = w->nextInFocusChain();
        } while (w != f.ChgFNameCheckBox && chain.size() < 100);
        // Expected order is the rename box, the nine boxes in mode order, the three target boxes,
        // then Ok and Cancel. The rename pages stay out because rename is off.
        QList<QWidget*> expected{f.ChgFNameCheckBox};
        for (QCheckBox* box : Boxes(f.GroupBoxPermission)) expected << box;
        expected << f.CheckBoxSubDir << f.CheckBoxExecFile << f.CheckBoxExecDir << f.ButtonOk << f.ButtonCancel;
        QCOMPARE(chain, expected);
    }

    void bulkRecordsAReplaceRuleOnlyWhenItRenames_data()
    {
        QTest::addColumn<bool>("detailed");
        QTest::addColumn<bool>("rename");
        QTest::newRow("simple, rename off") << false << false;
        QTest::newRow("detailed, rename off") << true << false;
        QTest::newRow("simple, rename on") << false << true;
        QTest::newRow("detailed, rename on") << true << true;
    }
    void bulkRecordsAReplaceRuleOnlyWhenItRenames()
    {
        QFETCH(bool, detailed);
        QFETCH(bool, rename);
        StateFiles files;
        // The stored rename settings before the dialog opens, so the test can count what Ok adds.
        const ChgFNameParam before = files.ReadBack()->GetChgFNameParam();
        TFormFtpModifyAll f;
        f.show();
        if (rename) f.ChgFNameCheckBox->click();
        // The detailed page is TabSheetChgFNameReplace and the simple one is
        // TabSheetChgFNameReplace1; each has its own source and destination combos.
        f.PageControlChgFName->setCurrentWidget(detailed ? f.TabSheetChgFNameReplace : f.TabSheetChgFNameReplace1);
        (detailed ? f.ChgFNameReplaceComboBoxSrc : f.ChgFNameReplace1ComboBoxSrc)->setEditText(QStringLiteral("abc"));
        (detailed ? f.ChgFNameReplaceComboBoxDst : f.ChgFNameReplace1ComboBoxDst)->setEditText(QStringLiteral("x"));
        f.ButtonOk->click();
        const ChgFNameParam after = files.ReadBack()->GetChgFNameParam();
        // With rename off the list must not grow, so the size difference of the page's list is 0;
        // with rename on it is 1.
        const size_t added = detailed ? after.ReplaceList.size() - before.ReplaceList.size()
                                      : after.Replace1List.size() - before.Replace1List.size();
        QCOMPARE(added, size_t(rename ? 1 : 0));
        // The "abc" source is looked for in the list of the page used: by Pattern in the detailed
        // list, by Src in the simple one.
        const bool kept = detailed ? std::any_of(after.ReplaceList.begin(), after.ReplaceList.end(),
                                                 [](const ChgFNameReplaceEntry& e) { return e.Pattern == u"abc"; })
                                   : std::any_of(after.Replace1List.begin(), after.Replace1List.end(),
                                                 [](const ChgFNameReplace1Entry& e) { return e.Src == u"abc"; });
        QCOMPARE(kept, rename);
        QCOMPARE(after.PageIndex, detailed ? 3 : 2); // the page is kept either way
    }

    void askModifyAllAnswersMasksTargetsAndRule()
    {
        StateFiles files;
        FtpModifyAllQuestion q;
        OnNextModal([](QDialog* d) {
            auto* f = static_cast<TFormFtpModifyAll*>(d);
            QCOMPARE(f->windowTitle(), QStringLiteral("一括編集"));
            QVERIFY(!f->PageControlChgFName->isVisible());
            // Others write turned on and then off puts 0002 in the clear mask. Owner execute
            // turned on puts 0100 in the set mask.
            f->GroupBoxPermission->CheckBoxEtcWrite->click(); // on
            f->GroupBoxPermission->CheckBoxEtcWrite->click(); // off
            f->GroupBoxPermission->CheckBoxOwnerExec->click();
            // In this fresh state SubDir starts off and ExecDir on, so these two clicks give
            // SubDir on and ExecDir off. ExecFile is not clicked and stays on.
            f->CheckBoxSubDir->click();
            f->CheckBoxExecDir->click();
            f->ChgFNameCheckBox->click();
            // The rename pages show only once the rename box is checked.
            QVERIFY(f->PageControlChgFName->isVisible());
            f->PageControlChgFName->setCurrentIndex(0);
            // Combo index 1, the second entry, comes back as NumericIdx 2, since NumericIdx counts
            // from 1. Page 0 is the zero-fill page.
            f->ChgFNameZeroFillComboBoxIdx->setCurrentIndex(1);
            f->ChgFNameZeroFillComboBoxFillCnt->setEditText(QStringLiteral("4"));
            f->ChgFNameZeroFillRadioGroupPart->SetItemIndex(1);
            f->ButtonOk->click();
        });
        QVERIFY(AskFtpModifyAll(q));
        QVERIFY(q.Settings.ChangePermission);
        QCOMPARE(q.Settings.SetMask, 0100u);
        QCOMPARE(q.Settings.ClearMask, 0002u);
        QVERIFY(q.Settings.SubDir && q.Settings.ExecFile && !q.Settings.ExecDir);
        QVERIFY(q.Settings.ChgFName);
        QCOMPARE(q.Rule.Mode, ChgFNameZeroFill);
        QCOMPARE(q.Rule.NumericIdx, 2);
        QCOMPARE(q.Rule.FillCnt, 4);
        QCOMPARE(q.Rule.Part, 1);
        // The rename settings are the local dialog's, in the state file.
        QCOMPARE(files.ReadBack()->GetChgFNameParam().ZeroFillDigits, 4);

        FtpModifyAllQuestion untouched;
        OnNextModal([](QDialog* d) { static_cast<TFormFtpModifyAll*>(d)->ButtonOk->click(); });
        QVERIFY(AskFtpModifyAll(untouched));
        // Ok with nothing clicked answers true but asks for no change: both flags are off and both
        // masks are 0.
        QVERIFY(!untouched.Settings.ChangePermission && !untouched.Settings.ChgFName);
        QCOMPARE(untouched.Settings.SetMask | untouched.Settings.ClearMask, 0u);

        // Cancel answers false.
        OnNextModal([](QDialog* d) { static_cast<TFormFtpModifyAll*>(d)->ButtonCancel->click(); });
        QVERIFY(!AskFtpModifyAll(untouched));
    }
};

QTEST_MAIN(FtpModifyFormsTest)
#include "FtpModifyFormsTest.moc"
