// The bulk-modify dialog: rename pages, their tests and histories, the
// settings written to the state file, and what the caller reads.
#include "DialogTestUtil.h"
#include "FakeQuestions.h"
#include "controls/AttribGroup.h"
#include "controls/LabeledEdit.h"
#include "controls/RadioGroup.h"
#include "controls/TimeStampGroup.h"
#include "dialogs/UnitModifyAll.h"
#include "foundation/SimpleReplaceRule.h"
#include "tests/foundation/SimpleReplaceCases.h"


#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

namespace {

// Tab indices of PageControlChgFName, in tab order from 0 to 3. The tests pass these values to
// setCurrentIndex and compare them with the saved PageIndex, so the order has to match the tab
// order.
enum { kZeroFill, kZeroSuppress, kReplace1, kReplace };

// Builds a simple-replace history entry with a name, the literal text to find and its replacement
// ("x" unless given). Every other field keeps its default. Tests put these into Replace1List
// before constructing the dialog, because the dialog reads its history when it is built.
ChgFNameReplace1Entry Simple(const QString& name, const QString& src, const QString& dst = QStringLiteral("x"))
{
    ChgFNameReplace1Entry e;
    e.Name = name;
    e.Src = src;
    e.Replace = dst;
    return e;
}

// Builds a detailed-replace history entry whose replacement is always "$1".
// HistoryLimitDropsTheLastEntry uses it to fill the stored list with 100 entries named n0..n99 and
// with patterns p0..p99.
ChgFNameReplaceEntry Detailed(const QString& name, const QString& pattern)
{
    ChgFNameReplaceEntry e;
    e.Name = name;
    e.Pattern = pattern;
    e.Replace = QStringLiteral("$1");
    return e;
}

// The page is chosen first, and then renaming is switched on by a click, as a user would do it.
// The isChecked guard keeps a second call from unticking a box that is already on, which would
// hide the pages again.
void RenameOn(TFormModifyAll& dlg, int page)
{
    dlg.PageControlChgFName->setCurrentIndex(page);
    if (!dlg.ChgFNameCheckBox->isChecked())
        dlg.ChgFNameCheckBox->click();
}

} // namespace

// Each private slot is one test, and each _data slot supplies the rows for the slot of the same
// name. Every test builds its own StateFiles before its dialog, so values written through Config2
// beforehand are what that dialog loads.
class ModifyAllTest : public QObject {
    Q_OBJECT
private slots:
    void FreshDialogShowsTheDefaults();
    void SelectLastHistoryLoadsNewestEntries();
    void RenameBoxShowsPagesAndGrowsTheForm();
    void GrownFormStaysOnTheScreen();
    void FillCountMustBeAPositiveInteger_data();
    void FillCountMustBeAPositiveInteger();
    void ReplaceNeedsAReplacementForTheWholeName_data();
    void ReplaceNeedsAReplacementForTheWholeName();
    void PageTests_data();
    void PageTests();
    void SimpleReplaceTakesTheTextLiterally_data();
    void SimpleReplaceTakesTheTextLiterally();
    void OkRecordsTheActiveReplacePage();
    void OkOnZeroFillSavesItsSettingsToDisk();
    void HistoryLimitDropsTheLastEntry();
    void DeletedBuiltinsComeBack();
    void AttributesAndRuleForTheCaller();
    void BadFillCountOnAnotherPageIsReportedAndOnlyItIsNotStored_data();
    void BadFillCountOnAnotherPageIsReportedAndOnlyItIsNotStored();
    void ChoosingAHistoryEntryFillsThePage();
    void TypingAnEntrysPatternChoosesNothing();
};

// The dialog is built but never shown, so only values and hidden or enabled states are checked.
// The index box offers 5 numbers starting at "1". The detailed history holds 3 built-in entries
// with none chosen, and the simple history is empty. The year field holds 2004 but stays disabled
// until a manual date is chosen.
void ModifyAllTest::FreshDialogShowsTheDefaults()
{
    StateFiles files;
    TFormModifyAll dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("一括編集"));
    QCOMPARE(dlg.PageControlChgFName->currentIndex(), kZeroFill);
    QCOMPARE(dlg.ChgFNameZeroFillComboBoxIdx->currentText(), QStringLiteral("1"));
    QCOMPARE(dlg.ChgFNameZeroFillComboBoxIdx->count(), 5);
    QCOMPARE(dlg.ChgFNameZeroFillComboBoxFillCnt->currentText(), QStringLiteral("3"));
    QCOMPARE(dlg.ChgFNameZeroFillRadioGroupPart->ItemIndex(), 0);
    QCOMPARE(dlg.ChgFNameZeroFillEditTestSrc->text(), QStringLiteral("ABC12def45ghi6.txt"));
    QCOMPARE(dlg.ChgFNameZeroSuppressEditTestSrc->text(), QStringLiteral("ABC012def450ghi006.txt"));
    QCOMPARE(dlg.ChgFNameReplaceComboBoxSrc->count(), 3);
    QCOMPARE(dlg.ChgFNameReplaceComboBoxSrc->currentIndex(), -1);
    QCOMPARE(dlg.ChgFNameReplace1ComboBoxSrc->count(), 0);
    QVERIFY(!dlg.ChgFNameCheckBox->isChecked());
    QVERIFY(dlg.PageControlChgFName->isHidden());
    QVERIFY(dlg.ButtonOk->isEnabled());
    QVERIFY(!dlg.IsAttribChanged());
    QVERIFY(!dlg.IsDateChanged());
    QVERIFY(!dlg.CheckBoxSubDir->isChecked());
    QVERIFY(dlg.CheckBoxExecFile->isChecked());
    QVERIFY(dlg.CheckBoxExecDir->isChecked());
    QCOMPARE(dlg.GroupBoxDateTime->LabeledEditYear->text(), QStringLiteral("2004"));
    QVERIFY(!dlg.GroupBoxDateTime->LabeledEditYear->isEnabled());
}

// StateFiles(selectLast) decides whether the dialog loads the newest history entry at start. With
// false, both source boxes stay at index -1 with no text. With true, the first stored simple entry
// ("s") fills every field of its page, and the detailed page shows the first built-in, "(*)".
void ModifyAllTest::SelectLastHistoryLoadsNewestEntries()
{
    for (bool selectLast : {false, true}) {
        StateFiles files(selectLast);
        ChgFNameParam param = Config2()->GetChgFNameParam();
        ChgFNameReplace1Entry simple = Simple(QStringLiteral("s"), QStringLiteral("old"), QStringLiteral("new"));
        simple.Sample = QStringLiteral("old.txt");
        // Part 1 should come back as radio index 1, which shows that Part is stored as the radio
        // button index.
        simple.Part = 1;
        param.Replace1List = {simple, Simple(QStringLiteral("t"), QStringLiteral("u"))};
        Config2()->SetChgFNameParam(param);
        TFormModifyAll dlg;
        if (!selectLast) {
            QCOMPARE(dlg.ChgFNameReplace1ComboBoxSrc->currentIndex(), -1);
            QCOMPARE(dlg.ChgFNameReplace1ComboBoxSrc->currentText(), QString());
            QCOMPARE(dlg.ChgFNameReplaceComboBoxSrc->currentIndex(), -1);
            continue;
        }
        QCOMPARE(dlg.ChgFNameReplace1ComboBoxSrc->currentText(), QStringLiteral("old"));
        QCOMPARE(dlg.ChgFNameReplace1ComboBoxDst->currentText(), QStringLiteral("new"));
        QCOMPARE(dlg.ChgFNameReplace1EditSettingName->text(), QStringLiteral("s"));
        QCOMPARE(dlg.ChgFNameReplace1EditTestSrc->text(), QStringLiteral("old.txt"));
        QCOMPARE(dlg.ChgFNameReplace1RadioGroupPart->ItemIndex(), 1);
        QCOMPARE(dlg.ChgFNameReplaceComboBoxSrc->currentText(), QStringLiteral("(*)"));
        QCOMPARE(dlg.ChgFNameReplaceEditSettingName->text(), QStringLiteral("*大文字変換"));
        QVERIFY(dlg.ButtonOk->isEnabled());
    }
}

// The dialog is shown so that its height reflects the layout. Ticking the box must make the form
// taller, and unticking it must restore exactly the first height, not merely a smaller one.
void ModifyAllTest::RenameBoxShowsPagesAndGrowsTheForm()
{
    StateFiles files;
    TFormModifyAll dlg;
    dlg.show();
    const int closed = dlg.height();
    dlg.ChgFNameCheckBox->click();
    QVERIFY(dlg.PageControlChgFName->isVisible());
    QVERIFY(dlg.height() > closed);
    dlg.ChgFNameCheckBox->click();
    QVERIFY(!dlg.PageControlChgFName->isVisible());
    QCOMPARE(dlg.height(), closed);
}

// Grown near the bottom of the screen, the dialog moves up so that OK and
// Cancel stay within reach.
void ModifyAllTest::GrownFormStaysOnTheScreen()
{
    StateFiles files;
    TFormModifyAll dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QRect screen = dlg.screen()->availableGeometry();
    const int closed = dlg.frameGeometry().height();
    // Places the bottom edge 10 pixels above the usable area. For example, with the usable bottom
    // at y=1039 and a 300-pixel frame, the top lands at 1040-300-10=730.
    dlg.move(dlg.frameGeometry().left(), screen.bottom() + 1 - closed - 10);
    dlg.ChgFNameCheckBox->click();
    const QRect grown = dlg.frameGeometry();
    // Growth of more than 100 pixels goes well past the 10-pixel margin, so the next check can
    // only pass if the dialog moved up.
    QVERIFY(grown.height() > closed + 100);
    QVERIFY2(screen.contains(grown), qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                                    .arg(grown.left()).arg(grown.top()).arg(grown.width())
                                                    .arg(grown.height()).arg(screen.width()).arg(screen.height())));
    // The OK button's rectangle is taken in screen coordinates, so it can be compared with the
    // screen's usable area.
    const QRect ok(dlg.ButtonOk->mapToGlobal(QPoint(0, 0)), dlg.ButtonOk->size());
    QVERIFY(screen.contains(ok));
}

// Valid counts run from 1 to 255. Rows sit on both sides of each bound (0 and 4, 255 and 256).
// Negative, non-numeric and empty text are rejected, and so is 2000000000, which fits in an int
// but is over the limit.
void ModifyAllTest::FillCountMustBeAPositiveInteger_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("ok");
    QTest::newRow("0") << "0" << false;
    QTest::newRow("-1") << "-1" << false;
    QTest::newRow("abc") << "abc" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("4") << "4" << true;
    QTest::newRow("12") << "12" << true;
    // No more digits than a name can hold.
    QTest::newRow("255") << "255" << true;
    QTest::newRow("256") << "256" << false;
    QTest::newRow("300") << "300" << false;
    QTest::newRow("2000000000") << "2000000000" << false;
}

void ModifyAllTest::FillCountMustBeAPositiveInteger()
{
    QFETCH(QString, count);
    QFETCH(bool, ok);
    StateFiles files;
    TFormModifyAll dlg;
    // The dialog must be shown, because isVisible on the hint label is false for any widget whose
    // window was never shown.
    dlg.show();
    RenameOn(dlg, kZeroFill);
    dlg.ChgFNameZeroFillComboBoxFillCnt->setEditText(count);
    // OK and the page's Test button are enabled or disabled together, by the same count check.
    QCOMPARE(dlg.ButtonOk->isEnabled(), ok);
    QCOMPARE(dlg.ChgFNameZeroFillButtonTest->isEnabled(), ok);
    // The page says why OK is off, and the box shows a count of three digits
    // whole (a line edit keeps two pixels free on either side).
    QCOMPARE(dlg.ChgFNameZeroFillLabelHint->isVisible(), !ok);
    if (!ok)
        QVERIFY(dlg.ChgFNameZeroFillLabelHint->text().contains(QStringLiteral("1～255")));
    QLineEdit* edit = dlg.ChgFNameZeroFillComboBoxFillCnt->lineEdit();
    // The box must fit the text "888" plus 4 pixels: the 2-pixel margin on each side.
    QVERIFY(edit->fontMetrics().horizontalAdvance(QStringLiteral("888")) + 4 <= edit->contentsRect().width());
    // Another page, or no renaming, does not block OK.
    dlg.PageControlChgFName->setCurrentIndex(kZeroSuppress);
    QVERIFY(dlg.ButtonOk->isEnabled());
    dlg.PageControlChgFName->setCurrentIndex(kZeroFill);
    QCOMPARE(dlg.ButtonOk->isEnabled(), ok);
    dlg.ChgFNameCheckBox->click();
    QVERIFY(dlg.ButtonOk->isEnabled());
}

// Both replace pages get the same five rows. Going by the row names, part 0 is the whole name, 1
// the stem and 2 the extension. An empty replacement blocks only a whole-name rename, while an
// empty source blocks every part.
void ModifyAllTest::ReplaceNeedsAReplacementForTheWholeName_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("src");
    QTest::addColumn<QString>("dst");
    QTest::addColumn<int>("part");
    QTest::addColumn<bool>("ok");
    for (int page : {kReplace1, kReplace}) {
        const char* p = page == kReplace1 ? "simple" : "detailed";
        QTest::addRow("%s, whole name, no replacement", p) << page << "a" << "" << 0 << false;
        QTest::addRow("%s, stem only, no replacement", p) << page << "a" << "" << 1 << true;
        QTest::addRow("%s, extension only, no replacement", p) << page << "a" << "" << 2 << true;
        QTest::addRow("%s, no source", p) << page << "" << "b" << 1 << false;
        QTest::addRow("%s, both", p) << page << "a" << "b" << 0 << true;
    }
}

// The dialog is never shown here, because only enabled states are compared. The part is chosen by
// clicking its radio button before the texts are typed, so the check runs again on each change.
void ModifyAllTest::ReplaceNeedsAReplacementForTheWholeName()
{
    QFETCH(int, page);
    QFETCH(QString, src);
    QFETCH(QString, dst);
    QFETCH(int, part);
    QFETCH(bool, ok);
    StateFiles files;
    TFormModifyAll dlg;
    RenameOn(dlg, page);
    QComboBox* srcBox = page == kReplace1 ? dlg.ChgFNameReplace1ComboBoxSrc : dlg.ChgFNameReplaceComboBoxSrc;
    QComboBox* dstBox = page == kReplace1 ? dlg.ChgFNameReplace1ComboBoxDst : dlg.ChgFNameReplaceComboBoxDst;
    // These ternaries pick the matching widgets on the simple or the detailed page, so one body
    // serves rows for both pages.
    RadioGroup* partGroup = page == kReplace1 ? dlg.ChgFNameReplace1RadioGroupPart : dlg.ChgFNameReplaceRadioGroupPart;
    QPushButton* test = page == kReplace1 ? dlg.ChgFNameReplace1ButtonTest : dlg.ChgFNameReplaceButtonTest;
    partGroup->Button(part)->click();
    srcBox->setEditText(src);
    dstBox->setEditText(dst);
    QCOMPARE(dlg.ButtonOk->isEnabled(), ok);
    QCOMPARE(test->isEnabled(), ok);
}

// The src column packs different inputs for each page. "(not change)" is the output the dialog
// writes when the rule leaves the sample as it is.
void ModifyAllTest::PageTests_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("src"); // zero fill: index,count; zero suppress: index; replace: pattern
    QTest::addColumn<QString>("dst");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<int>("part");
    QTest::addColumn<QString>("result");

    // Worked rows. Zero fill "2,3" pads the second number, 45, to 3 digits, giving 045. "1,2"
    // finds 12 already 2 digits long. a1.txt has no third number. Zero suppress 3 turns the third
    // number, 006, into 6. Simple replace on the stem changes only the last "ab". In the last
    // detailed row, the regex "b" does not match all of "abc.txt", so nothing changes.
    QTest::newRow("zero fill") << int(kZeroFill) << "ABC12def45ghi6.txt" << "2,3" << "" << false << 0 << "ABC12def045ghi6.txt";
    QTest::newRow("zero fill, long enough") << int(kZeroFill) << "ABC12def45ghi6.txt" << "1,2" << "" << false << 0 << "(not change)";
    QTest::newRow("zero fill, too few numbers") << int(kZeroFill) << "a1.txt" << "3,3" << "" << false << 0 << "(not change)";
    QTest::newRow("zero suppress") << int(kZeroSuppress) << "ABC012def450ghi006.txt" << "3" << "" << false << 0 << "ABC012def450ghi6.txt";
    QTest::newRow("zero suppress, too few numbers") << int(kZeroSuppress) << "a01.txt" << "2" << "" << false << 0 << "(not change)";
    QTest::newRow("simple replace, last occurrence") << int(kReplace1) << "ab-ab.txt" << "ab" << "X" << false << 1 << "ab-X.txt";
    QTest::newRow("simple replace, not in the part") << int(kReplace1) << "abc.txt" << "txt" << "X" << false << 1 << "(not change)";
    QTest::newRow("detailed wildcard") << int(kReplace) << "abc.def" << "(*)" << "\\U$1" << false << 0 << "ABC.DEF";
    QTest::newRow("detailed regex") << int(kReplace) << "123-456.txt" << "^(.+)\\-(.+)$" << "$2-$1" << true << 1 << "456-123.txt";
    QTest::newRow("detailed regex must match the whole part") << int(kReplace) << "abc.txt" << "b" << "X" << true << 0 << "(not change)";
}

void ModifyAllTest::PageTests()
{
    QFETCH(int, page);
    QFETCH(QString, sample);
    QFETCH(QString, src);
    QFETCH(QString, dst);
    QFETCH(bool, regex);
    QFETCH(int, part);
    QFETCH(QString, result);
    StateFiles files;
    TFormModifyAll dlg;
    RenameOn(dlg, page);
    LabeledEdit* out = nullptr;
    switch (page) {
    case kZeroFill:
        // The box lists numbers from 1, so the number is reduced by 1 to get its index. For "2,3",
        // index 1 is chosen and section(u',', 1) gives the fill text "3".
        dlg.ChgFNameZeroFillComboBoxIdx->setCurrentIndex(src.section(u',', 0, 0).toInt() - 1);
        dlg.ChgFNameZeroFillComboBoxFillCnt->setEditText(src.section(u',', 1));
        dlg.ChgFNameZeroFillRadioGroupPart->SetItemIndex(part);
        dlg.ChgFNameZeroFillEditTestSrc->setText(sample);
        dlg.ChgFNameZeroFillButtonTest->click();
        out = dlg.ChgFNameZeroFillEditTestDst;
        break;
    case kZeroSuppress:
        dlg.ChgFNameZeroSuppressComboBoxIdx->setCurrentIndex(src.toInt() - 1);
        dlg.ChgFNameZeroSuppressRadioGroupPart->SetItemIndex(part);
        dlg.ChgFNameZeroSuppressEditTestSrc->setText(sample);
        dlg.ChgFNameZeroSuppressButtonTest->click();
        out = dlg.ChgFNameZeroSuppressEditTestDst;
        break;
    case kReplace1:
        dlg.ChgFNameReplace1ComboBoxSrc->setEditText(src);
        dlg.ChgFNameReplace1ComboBoxDst->setEditText(dst);
        dlg.ChgFNameReplace1RadioGroupPart->SetItemIndex(part);
        dlg.ChgFNameReplace1EditTestSrc->setText(sample);
        dlg.ChgFNameReplace1ButtonTest->click();
        out = dlg.ChgFNameReplace1EditTestDst;
        break;
    default:
        dlg.ChgFNameReplaceComboBoxSrc->setEditText(src);
        dlg.ChgFNameReplaceComboBoxDst->setEditText(dst);
        dlg.ChgFNameReplaceCheckBoxRegex->setChecked(regex);
        // On the detailed page, ignore-case starts out ticked (see AttributesAndRuleForTheCaller).
        // It is cleared here so that every row matches case-sensitively.
        dlg.ChgFNameReplaceCheckBoxIgnoreCase->setChecked(false);
        dlg.ChgFNameReplaceRadioGroupPart->SetItemIndex(part);
        dlg.ChgFNameReplaceEditTestSrc->setText(sample);
        dlg.ChgFNameReplaceButtonTest->click();
        out = dlg.ChgFNameReplaceEditTestDst;
        break;
    }
    QCOMPARE(out->text(), result);
    // Each page's result field can be read but not typed into.
    QVERIFY(out->Edit->isReadOnly());
}

// The rows here show that characters special in regex or wildcard patterns match only themselves.
// The shared kSimpleReplaceCases table adds its rows, converted from UTF-8, with each case's
// "what" as the row name.
void ModifyAllTest::SimpleReplaceTakesTheTextLiterally_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("src");
    QTest::addColumn<QString>("dst");
    QTest::addColumn<QString>("result");
    QTest::newRow("parentheses") << "a(1).txt" << "(1)" << "_1" << "a_1.txt";
    QTest::newRow("bar") << "a|b.txt" << "|" << "-" << "a-b.txt";
    QTest::newRow("bar is no alternative") << "ab.txt" << "a|b" << "-" << "(not change)";
    QTest::newRow("dollar") << "price$.txt" << "$" << "USD" << "priceUSD.txt";
    QTest::newRow("backslash") << "a\\b.txt" << "\\" << "_" << "a_b.txt";
    QTest::newRow("star is no wildcard") << "abc.txt" << "*" << "x" << "(not change)";
    QTest::newRow("star itself") << "a*c.txt" << "*" << "b" << "abc.txt";
    QTest::newRow("dot and brackets") << "v[1].2.txt" << "[1]." << "1_" << "v1_2.txt";
    for (const SimpleReplaceCase& c : kSimpleReplaceCases)
        QTest::newRow(c.what) << QString::fromUtf8(c.name) << QString::fromUtf8(c.text)
                              << QString::fromUtf8(c.replacement) << QString::fromUtf8(c.renamed);
}

void ModifyAllTest::SimpleReplaceTakesTheTextLiterally()
{
    QFETCH(QString, sample);
    QFETCH(QString, src);
    QFETCH(QString, dst);
    QFETCH(QString, result);
    StateFiles files;
    // FakeQuestions records every message the dialog raises. The empty Asked list checked below
    // shows that none of these texts triggered a warning or an error.
    FakeQuestions questions;
    TFormModifyAll dlg;
    RenameOn(dlg, kReplace1);
    dlg.ChgFNameReplace1ComboBoxSrc->setEditText(src);
    dlg.ChgFNameReplace1ComboBoxDst->setEditText(dst);
    dlg.ChgFNameReplace1EditTestSrc->setText(sample);
    dlg.ChgFNameReplace1ButtonTest->click();
    QCOMPARE(dlg.ChgFNameReplace1EditTestDst->text(), result);
    QVERIFY(questions.Asked.isEmpty());

    // The caller hands the workers the same rule.
    QVERIFY(dlg.GetChgFNameRule() == SimpleReplaceRule(src, dst, true, 0));
}

// Two simple entries, a and b, are stored first. Both dialogs pick the simple page but never tick
// renaming. The first dialog names nothing, so OK is accepted (result 1) and the stored list keeps
// its 2 entries.
void ModifyAllTest::OkRecordsTheActiveReplacePage()
{
    StateFiles files;
    ChgFNameParam param = Config2()->GetChgFNameParam();
    param.Replace1List = {Simple(QStringLiteral("a"), QStringLiteral("x")), Simple(QStringLiteral("b"), QStringLiteral("y"))};
    Config2()->SetChgFNameParam(param);
    {
        // Nothing named: nothing recorded.
        TFormModifyAll dlg;
        dlg.PageControlChgFName->setCurrentIndex(kReplace1);
        dlg.ButtonOk->click();
        QCOMPARE(dlg.result(), 1);
        // ReadBack reads the state file back from disk, so the check is against what was written,
        // not against the in-memory Config2.
        QCOMPARE(files.ReadBack()->GetChgFNameParam().Replace1List.size(), size_t(2));
    }
    {
        // Same name and pattern: replaced and moved to the top; renaming off
        // still records the page in use.
        TFormModifyAll dlg;
        dlg.PageControlChgFName->setCurrentIndex(kReplace1);
        dlg.ChgFNameReplace1EditSettingName->setText(QStringLiteral("b"));
        dlg.ChgFNameReplace1ComboBoxSrc->setEditText(QStringLiteral("y"));
        dlg.ChgFNameReplace1ComboBoxDst->setEditText(QStringLiteral("z"));
        dlg.ChgFNameReplace1EditTestSrc->setText(QStringLiteral("sample.y"));
        dlg.ChgFNameReplace1CheckBoxIgnoreCase->setChecked(false);
        dlg.ButtonOk->click();
    }
    // Entry b had the source "y". Saving under the same name with the same source replaced b's
    // replacement, sample and ignore-case values, and moved b to index 0. Entry a is now second,
    // and the count is still 2.
    const ChgFNameParam saved = files.ReadBack()->GetChgFNameParam();
    QCOMPARE(saved.PageIndex, int(kReplace1));
    QCOMPARE(saved.Replace1List.size(), size_t(2));
    QCOMPARE(saved.Replace1List[0].Name, QStringLiteral("b"));
    QCOMPARE(saved.Replace1List[0].Replace, QStringLiteral("z"));
    QCOMPARE(saved.Replace1List[0].Sample, QStringLiteral("sample.y"));
    QVERIFY(!saved.Replace1List[0].IgnoreCase);
    QCOMPARE(saved.Replace1List[1].Name, QStringLiteral("a"));
    // The detailed list starts with the built-in examples.
    QCOMPARE(saved.ReplaceList.size(), size_t(3));
}

// OK on the zero fill page writes every zero fill setting, plus the zero suppress index from
// another page. Combo indices are stored as 1-based numbers: index 3 is saved as 4, and index 1 is
// saved as 2. The detailed page is not active, so its typed source is not added to its history.
void ModifyAllTest::OkOnZeroFillSavesItsSettingsToDisk()
{
    StateFiles files;
    TFormModifyAll dlg;
    RenameOn(dlg, kZeroFill);
    dlg.ChgFNameZeroFillComboBoxIdx->setCurrentIndex(3);
    dlg.ChgFNameZeroFillComboBoxFillCnt->setEditText(QStringLiteral("5"));
    dlg.ChgFNameZeroFillRadioGroupPart->Button(1)->click();
    dlg.ChgFNameZeroFillEditTestSrc->setText(QStringLiteral("typed7.txt"));
    dlg.ChgFNameZeroSuppressComboBoxIdx->setCurrentIndex(1);
    dlg.ChgFNameReplaceComboBoxSrc->setEditText(QStringLiteral("not recorded"));
    dlg.ButtonOk->click();
    QCOMPARE(dlg.result(), 1);
    const ChgFNameParam saved = files.ReadBack()->GetChgFNameParam();
    QCOMPARE(saved.PageIndex, int(kZeroFill));
    QCOMPARE(saved.ZeroFillIndex, 4);
    QCOMPARE(saved.ZeroFillDigits, 5);
    QCOMPARE(saved.ZeroFillPart, 1);
    QCOMPARE(saved.ZeroFillSample, QStringLiteral("typed7.txt"));
    QCOMPARE(saved.ZeroSuppressIndex, 2);
    QCOMPARE(saved.ReplaceList.size(), size_t(3));
    QVERIFY(saved.Replace1List.empty());

    // A second dialog built from the same state files shows the saved values again. Index 4
    // appears as the text "4".
    TFormModifyAll again;
    QCOMPARE(again.ChgFNameZeroFillComboBoxIdx->currentText(), QStringLiteral("4"));
    QCOMPARE(again.ChgFNameZeroFillComboBoxFillCnt->currentText(), QStringLiteral("5"));
    QCOMPARE(again.ChgFNameZeroFillEditTestSrc->text(), QStringLiteral("typed7.txt"));
}

// The stored detailed history is replaced by 100 entries, with no built-ins among them.
void ModifyAllTest::HistoryLimitDropsTheLastEntry()
{
    StateFiles files;
    ChgFNameParam param = Config2()->GetChgFNameParam();
    param.ReplaceList.clear();
    for (int i = 0; i < 100; ++i)
        param.ReplaceList.push_back(Detailed(QStringLiteral("n%1").arg(i), QStringLiteral("p%1").arg(i)));
    Config2()->SetChgFNameParam(param);
    TFormModifyAll dlg;
    // The built-in examples come first on every load; a longer list is
    // loaded whole.
    QCOMPARE(dlg.ChgFNameReplaceComboBoxSrc->count(), 103);
    // Recording "new" on the detailed page makes the list longer than the dialog keeps. The counts
    // below show which entry goes.
    dlg.PageControlChgFName->setCurrentIndex(kReplace);
    dlg.ChgFNameReplaceEditSettingName->setText(QStringLiteral("new"));
    dlg.ChgFNameReplaceComboBoxSrc->setEditText(QStringLiteral("(*).jpeg"));
    dlg.ChgFNameReplaceComboBoxDst->setEditText(QStringLiteral("$1.jpg"));
    dlg.ButtonOk->click();
    const std::vector<ChgFNameReplaceEntry> saved = files.ReadBack()->GetChgFNameParam().ReplaceList;
    // One entry dropped, the oldest. Read back: the three built-ins, then the
    // stored entries (the built-ins among them are not read twice).
    QCOMPARE(int(saved.size()), 103);
    // 3 built-ins, then "new" at index 3, then n0..n98 gives 3+1+99=103 entries. n99, the last
    // stored entry, is the one not kept.
    QCOMPARE(saved[3].Name, QStringLiteral("new"));
    QCOMPARE(saved[4].Name, QStringLiteral("n0"));
    QCOMPARE(saved.back().Name, QStringLiteral("n98"));
}

// Clearing the history empties the box completely, built-ins included, and the dialog is then
// cancelled. A new dialog still lists 3 entries, because the built-ins are added on every load.
void ModifyAllTest::DeletedBuiltinsComeBack()
{
    StateFiles files;
    FakeQuestions questions;
    {
        TFormModifyAll dlg;
        dlg.PageControlChgFName->setCurrentIndex(kReplace);
        dlg.ChgFNameReplaceButtonClearHistory->click();
        // The text of the confirmation must match exactly, including the CRLF line breaks.
        QCOMPARE(questions.Asked.last().Text, QStringLiteral("履歴を全消去します\r\n\r\nよろしいですか？"));
        QCOMPARE(dlg.ChgFNameReplaceComboBoxSrc->count(), 0);
        dlg.ButtonCancel->click();
    }
    TFormModifyAll again;
    QCOMPARE(again.ChgFNameReplaceComboBoxSrc->count(), 3);
}

// The read-only box cycles grayed → checked → unchecked. Grayed means no change. Checked sets bit
// 0x1 and unchecked clears it, and the set and clear masks never both hold the bit.
void ModifyAllTest::AttributesAndRuleForTheCaller()
{
    StateFiles files;
    TFormModifyAll dlg;
    QVERIFY(!dlg.IsAttribChanged());
    QCOMPARE(dlg.GetAttribSet(), 0u);
    QCOMPARE(dlg.GetAttribClear(), 0u);
    dlg.GroupBoxAttrib->CheckBoxReadOnly->click(); // grayed -> checked
    QVERIFY(dlg.IsAttribChanged());
    QCOMPARE(dlg.GetAttribSet(), 0x1u);
    dlg.GroupBoxAttrib->CheckBoxReadOnly->click(); // checked -> unchecked
    QCOMPARE(dlg.GetAttribSet(), 0u);
    QCOMPARE(dlg.GetAttribClear(), 0x1u);

    // Choosing a manual date counts as a date change, and the year field starts at 2004.
    dlg.GroupBoxDateTime->ButtonManual->click();
    QVERIFY(dlg.IsDateChanged());
    QCOMPARE(dlg.GroupBoxDateTime->LabeledEditYear->text(), QStringLiteral("2004"));

    RenameOn(dlg, kZeroSuppress);
    dlg.ChgFNameZeroSuppressComboBoxIdx->setCurrentIndex(2);
    dlg.ChgFNameZeroSuppressRadioGroupPart->SetItemIndex(2);
    // Zero suppress gives Mode 1. Its combo index 2 is handed over as NumericIdx 3, the 1-based
    // number, while the part index is passed as it stands.
    ModifyAllParams rule = dlg.GetChgFNameRule();
    QCOMPARE(rule.Mode, 1);
    QCOMPARE(rule.NumericIdx, 3);
    QCOMPARE(rule.Part, 2);

    dlg.PageControlChgFName->setCurrentIndex(kReplace);
    dlg.ChgFNameReplaceComboBoxSrc->setEditText(QStringLiteral("(*)-(*)"));
    dlg.ChgFNameReplaceComboBoxDst->setEditText(QStringLiteral("$2-$1"));
    // The detailed page gives Mode 2, with the pattern and replacement passed as typed. Regex
    // stays off and IgnoreCase stays on because of the page's defaults.
    rule = dlg.GetChgFNameRule();
    QCOMPARE(rule.Mode, 2);
    QVERIFY(!rule.Regex);
    QCOMPARE(rule.Src, QStringLiteral("(*)-(*)"));
    QCOMPARE(rule.Dst, QStringLiteral("$2-$1"));
    QVERIFY(rule.IgnoreCase);
}

// With a fill count that is no number while another page is in use, OK and
// the history buttons still save the rest (the entry just recorded, the
// deletion confirmed); only the count keeps what was stored, and the user
// is told which field was not saved.
void ModifyAllTest::BadFillCountOnAnotherPageIsReportedAndOnlyItIsNotStored_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button"); // the button pressed on that page
    QTest::addColumn<int>("simpleEntries"); // the simple history saved
    QTest::newRow("OK records a simple replace") << int(kReplace1) << "ok" << 2;
    QTest::newRow("deleting a simple replace entry") << int(kReplace1) << "delete" << 0;
    QTest::newRow("OK on zero suppress") << int(kZeroSuppress) << "ok" << 1;
}

// The stored fill count is 4, along with one simple entry ("old", source "x"). Typing "abc" into
// the fill box does not block OK, because the zero fill page is not active. Text typed on the zero
// suppress page must still be saved.
void ModifyAllTest::BadFillCountOnAnotherPageIsReportedAndOnlyItIsNotStored()
{
    QFETCH(int, page);
    QFETCH(QString, button);
    QFETCH(int, simpleEntries);
    StateFiles files;
    FakeQuestions questions;
    ChgFNameParam param = Config2()->GetChgFNameParam();
    param.ZeroFillDigits = 4;
    param.Replace1List = {Simple(QStringLiteral("old"), QStringLiteral("x"))};
    Config2()->SetChgFNameParam(param);
    TFormModifyAll dlg;
    dlg.ChgFNameZeroFillComboBoxFillCnt->setEditText(QStringLiteral("abc"));
    dlg.ChgFNameZeroSuppressEditTestSrc->setText(QStringLiteral("typed01.txt"));
    dlg.PageControlChgFName->setCurrentIndex(page);
    QVERIFY(dlg.ButtonOk->isEnabled());
    // For the delete row, the first entry is chosen and activated is emitted, as a user's pick
    // would do, because setCurrentIndex alone does not emit activated. Deleting then leaves 0
    // simple entries.
    if (button == u"delete") {
        dlg.ChgFNameReplace1ComboBoxSrc->setCurrentIndex(0);
        emit dlg.ChgFNameReplace1ComboBoxSrc->activated(0);
        dlg.ChgFNameReplace1ButtonClearHistory1->click();
    } else {
        // The new entry's source, "y", differs from "x", so OK on the simple page gives 2 entries.
        // On the zero suppress page, OK records no simple entry, so 1 remains.
        dlg.ChgFNameReplace1EditSettingName->setText(QStringLiteral("new"));
        dlg.ChgFNameReplace1ComboBoxSrc->setEditText(QStringLiteral("y"));
        dlg.ButtonOk->click();
        QCOMPARE(dlg.result(), 1);
    }
    // The error is found by its icon, not by its position in Asked, because other questions may
    // come before it.
    const auto error = std::find_if(questions.Asked.begin(), questions.Asked.end(),
                                    [](const auto& q) { return q.Icon == MsgIcon::Error; });
    QVERIFY(error != questions.Asked.end());
    QVERIFY2(error->Text.contains(QStringLiteral("'abc'")) && error->Text.contains(QStringLiteral("ゼロ埋め桁数")),
             qPrintable(error->Text));
    const ChgFNameParam saved = files.ReadBack()->GetChgFNameParam();
    QCOMPARE(int(saved.Replace1List.size()), simpleEntries);
    // Only the fill count keeps its stored 4. The zero suppress sample and the active page are
    // saved even though "abc" was rejected.
    QCOMPARE(saved.ZeroFillDigits, 4);
    QCOMPARE(saved.ZeroSuppressSample, QStringLiteral("typed01.txt"));
    QCOMPARE(saved.PageIndex, page);
}

// Index 2 is the third built-in. Setting the index and then emitting activated reproduces a user's
// choice, which loads the entry's name, options, part, replacement and sample. The result field is
// filled with "stale" first, to show that choosing an entry clears it.
void ModifyAllTest::ChoosingAHistoryEntryFillsThePage()
{
    StateFiles files;
    FakeQuestions questions;
    TFormModifyAll dlg;
    RenameOn(dlg, kReplace);
    dlg.ChgFNameReplaceEditTestDst->setText(QStringLiteral("stale"));
    dlg.ChgFNameReplaceComboBoxSrc->setCurrentIndex(2);
    emit dlg.ChgFNameReplaceComboBoxSrc->activated(2);
    QCOMPARE(dlg.ChgFNameReplaceEditSettingName->text(), QStringLiteral("*ハイフン入れ替え"));
    QVERIFY(dlg.ChgFNameReplaceCheckBoxRegex->isChecked());
    QVERIFY(dlg.ChgFNameReplaceCheckBoxIgnoreCase->isChecked());
    QCOMPARE(dlg.ChgFNameReplaceRadioGroupPart->ItemIndex(), 1);
    QCOMPARE(dlg.ChgFNameReplaceComboBoxDst->currentText(), QStringLiteral("$2-$1"));
    QCOMPARE(dlg.ChgFNameReplaceEditTestSrc->text(), QStringLiteral("123-456.txt"));
    QCOMPARE(dlg.ChgFNameReplaceEditTestDst->text(), QString());
    // The delete-one button is enabled only while a history entry is chosen.
    QVERIFY(dlg.ChgFNameReplaceButtonClearHistory1->isEnabled());

    // Deleting it asks, empties the setting name and saves at once.
    dlg.ChgFNameReplaceButtonClearHistory1->click();
    // Afterwards 2 entries remain and the name is cleared, so the button is disabled again. The
    // state file already exists without OK being pressed, which shows the deletion was saved at
    // once.
    QCOMPARE(questions.Asked.last().Text, QStringLiteral("この履歴を消去します\r\n\r\nよろしいですか？"));
    QCOMPARE(dlg.ChgFNameReplaceComboBoxSrc->count(), 2);
    QCOMPARE(dlg.ChgFNameReplaceEditSettingName->text(), QString());
    QVERIFY(!dlg.ChgFNameReplaceButtonClearHistory1->isEnabled());
    QVERIFY(QFile::exists(files.StatePath()));
}

void ModifyAllTest::TypingAnEntrysPatternChoosesNothing()
{
    // The box left, or Enter pressed, after typing a history pattern to the
    // letter: the replacement typed before stays, so OK takes what is shown.
    StateFiles files;
    // One simple entry ("s", "old" → "new") is stored. The detailed page's history holds only the
    // 3 built-ins, so index 2 is its last entry.
    ChgFNameParam param = Config2()->GetChgFNameParam();
    param.Replace1List = {Simple(QStringLiteral("s"), QStringLiteral("old"), QStringLiteral("new"))};
    Config2()->SetChgFNameParam(param);
    for (const bool enter : {false, true}) {
        for (const int page : {kReplace1, kReplace}) {
            TFormModifyAll dlg;
            RenameOn(dlg, page);
            const bool simple = page == kReplace1;
            QComboBox* src = simple ? dlg.ChgFNameReplace1ComboBoxSrc : dlg.ChgFNameReplaceComboBoxSrc;
            QComboBox* dst = simple ? dlg.ChgFNameReplace1ComboBoxDst : dlg.ChgFNameReplaceComboBoxDst;
            LabeledEdit* name = simple ? dlg.ChgFNameReplace1EditSettingName : dlg.ChgFNameReplaceEditSettingName;
            // The pattern is copied from an existing entry, letter for letter, so the typed text
            // matches that entry exactly.
            const QString pattern = src->itemText(simple ? 0 : 2);
            // The replacement is typed before the pattern. If the match chose the entry, "mine"
            // would be overwritten by the entry's replacement and the name field would be filled,
            // and the checks below catch both.
            QTest::keyClicks(dst->lineEdit(), QStringLiteral("mine"));
            QTest::keyClicks(src->lineEdit(), pattern);
            if (enter)
                QTest::keyClick(src->lineEdit(), Qt::Key_Return);
            else
                emit src->lineEdit()->editingFinished(); // as it loses the focus
            // The failure message names the way of leaving the box and the page, so the failing
            // loop case is clear from the output.
            const QByteArray what = (enter ? "Enter, page " : "left, page ") + QByteArray::number(page);
            QVERIFY2(dst->currentText() == QStringLiteral("mine"), what + ": " + dst->currentText().toUtf8());
            QVERIFY2(src->currentIndex() == -1, what);
            QCOMPARE(src->currentText(), pattern);
            QCOMPARE(name->text(), QString());
        }
    }
}

QTEST_MAIN(ModifyAllTest)
#include "ModifyAllTest.moc"
