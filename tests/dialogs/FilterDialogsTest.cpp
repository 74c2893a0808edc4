// The find-and-select dialog and the detailed copy/move/delete options
// dialog: results, histories in the state file, import mode.
#include "DialogTestUtil.h"
#include "FakeQuestions.h"
#include "dialogs/CriteriaImportSetup.h"
#include "controls/RadioGroup.h"
#include "dialogs/UnitFindDlg.h"
#include "dialogs/UnitPreOptionDlg.h"
#include "dialogs/UnitTestRegExp.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// Builds a find-history entry with only the setting name, file pattern and selection mode filled
// in; every other criterion keeps FindHistoryEntry's defaults, so tests that need more set it on
// the returned copy.
FindHistoryEntry FindEntry(const QString& name, const QString& pattern, int selMode = 0)
{
    FindHistoryEntry e;
    e.SetName = name;
    e.Criteria.FilePattern = pattern;
    e.SelMode = selMode;
    return e;
}

// Counterpart of FindEntry for the options history, which has no selection mode; the copy, move
// and delete options keep their defaults.
PreOptionHistoryEntry PreEntry(const QString& name, const QString& pattern)
{
    PreOptionHistoryEntry e;
    e.SetName = name;
    e.Criteria.FilePattern = pattern;
    return e;
}

// Flattens a history to "name|pattern" strings so a whole list can be checked in one QCOMPARE. For
// example, entry "x" with "*.txt" gives "x|*.txt", and an unnamed entry with "new" gives "|new".
// Only these two fields take part, so other criteria need their own checks.
template <class Entry>
QStringList Pairs(const std::vector<Entry>& list)
{
    QStringList out;
    for (const Entry& e : list)
        out << e.SetName + QLatin1Char('|') + e.Criteria.FilePattern;
    return out;
}

// Opens the dialog, lets act fill it, and presses OK; returns the result.
int RunFind(TFormFindDlg& dlg, std::function<void()> act)
{
    // The handler is registered before the modal call because the dialog is driven from inside its
    // own modal run. act fills the controls, then the OK click closes the dialog, so
    // ShowModalFor's return value is the OK result. act is held by reference and outlives the run.
    OnNextModal([&](QDialog*) {
        act();
        dlg.ButtonOk->click();
    });
    return dlg.ShowModalFor();
}

// Same pattern as RunFind for the options dialog, whose modal entry point is Execute.
int RunPre(TFormPreOptionDlg& dlg, std::function<void()> act)
{
    OnNextModal([&](QDialog*) {
        act();
        dlg.ButtonOk->click();
    });
    return dlg.Execute();
}

// In the import dialog that opens next over owner: the first entry of its
// history, then OK.
void ImportFirstEntryNext(QDialog* owner)
{
    // Passing owner ties the handler to the dialog that opens over owner, so a test can arm it
    // inside owner's own handler just before clicking an import button.
    OnNextModal(
        [](QDialog* nested) {
            // Controls are looked up by object name because the nested dialog may be either a find
            // dialog or an options dialog; both are expected to carry a pattern box and an OK
            // button under these names.
            auto* combo = nested->findChild<QComboBox*>(QStringLiteral("ComboBoxFilePattern"));
            QVERIFY(combo);
            combo->setCurrentIndex(0);
            // setCurrentIndex alone does not emit activated, so the signal is sent by hand to make
            // the dialog load the entry as it would after a user's pick.
            emit combo->activated(0);
            nested->findChild<QPushButton*>(QStringLiteral("ButtonOk"))->click();
        },
        owner);
}

} // namespace

// QtTest runs the private slots in declaration order, and each *_data slot feeds the test slot
// with the same name, which then runs once per row.
class FilterDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every other slot, so whatever it installs is in place for the tests that
    // open import dialogs.
    void initTestCase() { InstallCriteriaImports(); }
    void FindLayoutFollowsModeAndImport();
    void FindOkWithNothingNamedKeepsHistory();
    void FindOkMergesHistory_data();
    void FindOkMergesHistory();
    void FindHistoryKeepsItsLimit();
    void FindSelectLastHistoryReplacesPresets();
    void FindFilterActivityEnablesCaseAndTester_data();
    void FindFilterActivityEnablesCaseAndTester();
    void FindChoosingAnEntryRestoresSelectionMode();
    void FindTypingLeavesNoEntrySelected();
    void FindTypingAnEntrysPatternChoosesNothing();
    void FindClearOneAndAll();
    void FindImportModeWritesNothing();
    void FindImportsFromTheOtherHistory();
    void FindImportsFromTheOptionsHistory();
    void FindImportLeavesNoEntryChosenUnlessItShowsIt_data();
    void FindImportLeavesNoEntryChosenUnlessItShowsIt();

    void PreResult_data();
    void PreResult();
    void PreEntryCarriesAllThreeOptionGroups();
    void PreFilterActivityGovernsEmptyFolderBoxes();
    void PreApplyToAllBoxMovesFocusOnlyWhenClicked();
    void PreHistoryLimitAndCancel();
    void PreImportModeHidesOptionsAndWritesNothing();
    void PreClearTextsNameTheSharedHistory();
    void PreImportsFromTheFindHistory();
    void PreImportOfAnotherPatternLeavesNoEntryChosen();
    void EnterIsOkInBothDialogs();
};

// Each case uses a fresh dialog. The select-option group shows only in mode 0 outside import mode;
// the file and folder groups always show; the pattern box is editable only outside import; and the
// seven import, clear, tester and label widgets are hidden exactly when importing.
void FilterDialogsTest::FindLayoutFollowsModeAndImport()
{
    // StateFiles sets up the state file for the test; Config2's UpdateFile writes to its
    // StatePath, as FindImportModeWritesNothing relies on.
    StateFiles files;
    struct Case { int mode; bool import; QString caption; bool selectGroup; QString otherButton; };
    const Case cases[] = {
        {0, false, QStringLiteral("選択/解除"), true, QStringLiteral("ファイル検索")},
        {1, false, QStringLiteral("ファイル検索"), false, QStringLiteral("選択/解除")},
        {0, true, QStringLiteral("ＯＫでこの設定を取り込む / 選択/解除"), false, QString()},
        {1, true, QStringLiteral("ＯＫでこの設定を取り込む / ファイル検索"), false, QString()},
    };
    for (const Case& c : cases) {
        TFormFindDlg dlg;
        dlg.SetupMode(c.mode, c.import);
        QCOMPARE(dlg.windowTitle(), c.caption);
        QCOMPARE(!dlg.GroupBoxSelectOption->isHidden(), c.selectGroup);
        QVERIFY(!dlg.GroupBoxFile->isHidden());
        QVERIFY(!dlg.GroupBoxDir->isHidden());
        QCOMPARE(dlg.ComboBoxFilePattern->isEditable(), !c.import);
        for (QWidget* w : {static_cast<QWidget*>(dlg.ButtonImpPreOpeDlg), static_cast<QWidget*>(dlg.ButtonImpFindDlg),
                           static_cast<QWidget*>(dlg.ButtonClearHistory1), static_cast<QWidget*>(dlg.ButtonClearAllHistory),
                           static_cast<QWidget*>(dlg.FrameTestRegExp1), static_cast<QWidget*>(dlg.FrameTestRegExp2),
                           static_cast<QWidget*>(dlg.LabelImport)})
            QCOMPARE(w->isHidden(), c.import);
        // Outside import mode, the cross-import button carries the other mode's caption: mode 0
        // shows mode 1's caption and the reverse. In import mode the button is hidden, so its text
        // is not checked.
        if (!c.import)
            QCOMPARE(dlg.ButtonImpFindDlg->text(), c.otherButton);
    }
}

// OK with the search defaults untouched and no name adds nothing, and the stored entry stays. By
// contrast, FindHistoryKeepsItsLimit shows that a typed pattern without a name does add an entry.
void FilterDialogsTest::FindOkWithNothingNamedKeepsHistory()
{
    StateFiles files;
    Config2()->SetFindFileHistory({FindEntry(QStringLiteral("a"), QStringLiteral("*.a"))});
    TFormFindDlg dlg;
    dlg.SetupMode(1, false);
    dlg.SetCriteria(DefaultSearchCriteria);
    // The empty action presses OK without touching any control.
    const int result = RunFind(dlg, [] {});
    QCOMPARE(result, 1);
    QCOMPARE(Pairs(Config2()->GetFindFileHistory()), QStringList{QStringLiteral("a|*.a")});
}

// The history is keyed by name and pattern together, compared case-sensitively. Only an exact
// match moves to the top without a duplicate: "y|*.txt" goes from index 1 to 0 and the list stays
// at three. Every other row is prepended, giving four.
void FilterDialogsTest::FindOkMergesHistory_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");
    const QStringList stored{QStringLiteral("x|*.txt"), QStringLiteral("y|*.txt"), QStringLiteral("x|*.doc")};
    QTest::newRow("same pair moves to the top")
        << stored << "y" << "*.txt" << QStringList{"y|*.txt", "x|*.txt", "x|*.doc"};
    QTest::newRow("same pattern, new name: both stay")
        << stored << "z" << "*.txt" << QStringList{"z|*.txt", "x|*.txt", "y|*.txt", "x|*.doc"};
    QTest::newRow("same name, new pattern: both stay")
        << stored << "x" << "*.c" << QStringList{"x|*.c", "x|*.txt", "y|*.txt", "x|*.doc"};
    // An empty pattern still makes an entry because the name is set, stored as "x|".
    QTest::newRow("name only") << stored << "x" << "" << QStringList{"x|", "x|*.txt", "y|*.txt", "x|*.doc"};
    QTest::newRow("case counts") << stored << "X" << "*.txt" << QStringList{"X|*.txt", "x|*.txt", "y|*.txt", "x|*.doc"};
}

void FilterDialogsTest::FindOkMergesHistory()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    StateFiles files;
    std::vector<FindHistoryEntry> list;
    for (const QString& pair : stored)
        list.push_back(FindEntry(pair.section(u'|', 0, 0), pair.section(u'|', 1)));
    // Mode 0 reads and writes the select history, which is why it is seeded here and the find
    // history is expected to stay empty.
    Config2()->SetSelectFileHistory(list);

    TFormFindDlg dlg;
    dlg.SetupMode(0, false);
    dlg.SetCriteria(DefaultSelectCriteria);
    dlg.SetSelectMode(DefaultSelectMode);
    const int result = RunFind(dlg, [&] {
        dlg.EditSettingName->setText(name);
        dlg.ComboBoxFilePattern->setEditText(pattern);
        // One click turns regexp on from the default off, and the selection-mode click picks 2.
        // Both are checked on the top entry, showing that more than the name and pattern pair is
        // stored.
        dlg.CheckBoxFileRegexp->click();
        dlg.RadioGroupSelectMode->Button(2)->click();
    });
    QCOMPARE(result, 1);
    const std::vector<FindHistoryEntry> saved = Config2()->GetSelectFileHistory();
    QCOMPARE(Pairs(saved), expected);
    QVERIFY(saved.front().Criteria.FileRegexp);
    QCOMPARE(saved.front().SelMode, 2);
    // The find-file history is a different one.
    QVERIFY(Config2()->GetFindFileHistory().empty());
    // The pattern box shows the new entry, chosen.
    QCOMPARE(dlg.ComboBoxFilePattern->currentIndex(), 0);
}

// Seeds 50 and then 55 entries, n0 to n(stored-1). OK prepends "|new" and drops exactly one entry
// from the end, so the size stays at stored.
void FilterDialogsTest::FindHistoryKeepsItsLimit()
{
    for (int stored : {50, 55}) {
        StateFiles files;
        std::vector<FindHistoryEntry> list;
        for (int i = 0; i < stored; ++i)
            list.push_back(FindEntry(QStringLiteral("n%1").arg(i), QStringLiteral("*.%1").arg(i)));
        Config2()->SetFindFileHistory(list);
        TFormFindDlg dlg;
        dlg.SetupMode(1, false);
        dlg.SetCriteria(DefaultSearchCriteria);
        QCOMPARE(RunFind(dlg, [&] { dlg.ComboBoxFilePattern->setEditText(QStringLiteral("new")); }), 1);
        const QStringList saved = Pairs(Config2()->GetFindFileHistory());
        // A longer stored list is loaded whole and loses one entry per OK.
        QCOMPARE(saved.size(), stored);
        QCOMPARE(saved.first(), QStringLiteral("|new"));
        // Worked numbers: with 50 stored, n49 is dropped and n48 (stored - 2) is last; with 55
        // stored, n54 is dropped and n53 is last.
        QCOMPARE(saved.last(), QStringLiteral("n%1|*.%1").arg(stored - 2));
    }
}

void FilterDialogsTest::FindSelectLastHistoryReplacesPresets()
{
    {
        // The inner braces destroy the first dialog and its StateFiles before the second
        // StateFiles is created.
        StateFiles files(true);
        TFormFindDlg dlg;
        dlg.SetupMode(1, false);
        dlg.SetCriteria(DefaultSearchCriteria);
        dlg.ComboBoxFilePattern->setEditText(QStringLiteral("SearchFileName.txt"));
        OnNextModal([&](QDialog*) {
            QCOMPARE(dlg.ComboBoxFilePattern->currentText(), QStringLiteral("SearchFileName.txt"));
            QCOMPARE(dlg.EditSettingName->text(), QString());
            dlg.ButtonCancel->click();
        });
        // Every Cancel in these tests yields 2, while OK yields 1 in the find dialog.
        QCOMPARE(dlg.ShowModalFor(), 2);
    }
    // With StateFiles(true) and a stored history, the newest entry replaces the preset criteria on
    // opening: pattern, name, excluded folder and selection mode 3 all come from it, and the
    // clear-one button is on. With a default StateFiles, as in
    // FindChoosingAnEntryRestoresSelectionMode, nothing is chosen on opening.
    StateFiles files(true);
    FindHistoryEntry newest = FindEntry(QStringLiteral("last"), QStringLiteral("*.log"), 3);
    newest.Criteria.ExcDirPattern = QStringLiteral(".git");
    Config2()->SetSelectFileHistory({newest, FindEntry(QStringLiteral("old"), QStringLiteral("*.old"))});
    TFormFindDlg dlg;
    dlg.SetupMode(0, false);
    dlg.SetCriteria(DefaultSelectCriteria);
    dlg.SetSelectMode(DefaultSelectMode);
    OnNextModal([&](QDialog*) {
        QCOMPARE(dlg.ComboBoxFilePattern->currentText(), QStringLiteral("*.log"));
        QCOMPARE(dlg.EditSettingName->text(), QStringLiteral("last"));
        QCOMPARE(dlg.EditExcDirPattern->text(), QStringLiteral(".git"));
        QCOMPARE(dlg.GetSelectMode(), 3);
        QVERIFY(dlg.ButtonClearHistory1->isEnabled());
        dlg.ButtonCancel->click();
    });
    QCOMPARE(dlg.ShowModalFor(), 2);
    // Cancel writes nothing.
    QCOMPARE(Config2()->GetSelectFileHistory().size(), size_t(2));
}

// A group's filter counts as inactive only when the pattern is "*", regexp is off and the
// exclusion is empty. Any departure, even an empty pattern, enables that group's ignore-case box
// and regexp tester.
void FilterDialogsTest::FindFilterActivityEnablesCaseAndTester_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("regexp");
    QTest::addColumn<QString>("exclusion");
    QTest::addColumn<bool>("active");
    QTest::newRow("star") << "*" << false << "" << false;
    QTest::newRow("other pattern") << "*.txt" << false << "" << true;
    QTest::newRow("empty pattern") << "" << false << "" << true;
    QTest::newRow("regexp ticked") << "*" << true << "" << true;
    QTest::newRow("exclusion") << "*" << false << "a" << true;
}

void FilterDialogsTest::FindFilterActivityEnablesCaseAndTester()
{
    QFETCH(QString, pattern);
    QFETCH(bool, regexp);
    QFETCH(QString, exclusion);
    QFETCH(bool, active);
    StateFiles files;
    TFormFindDlg dlg;
    dlg.SetupMode(0, false);
    dlg.SetCriteria(DefaultSelectCriteria);
    // The dialog is not shown here, so ControlChange is called directly to bring the enabled
    // states in line with the defaults, which leave both ignore-case boxes off.
    dlg.ControlChange();
    QVERIFY(!dlg.CheckBoxFileIgnoreCase->isEnabled());
    QVERIFY(!dlg.CheckBoxDirIgnoreCase->isEnabled());

    // File group, by typing and clicking as a user does.
    dlg.ComboBoxFilePattern->setEditText(pattern);
    if (regexp)
        dlg.CheckBoxFileRegexp->click();
    dlg.EditExcFilePattern->setText(exclusion);
    QCOMPARE(dlg.CheckBoxFileIgnoreCase->isEnabled(), active);
    QCOMPARE(dlg.FrameTestRegExp1->isEnabled(), active);
    // The folder tester stays off because the folder fields still hold their defaults; the file
    // and folder groups are judged separately.
    QVERIFY(!dlg.FrameTestRegExp2->isEnabled());

    // Folder group.
    dlg.EditDirPattern->setText(pattern);
    if (regexp)
        dlg.CheckBoxDirRegexp->click();
    dlg.EditExcDirPattern->setText(exclusion);
    QCOMPARE(dlg.CheckBoxDirIgnoreCase->isEnabled(), active);
    QCOMPARE(dlg.FrameTestRegExp2->isEnabled(), active);
}

// An entry's selection mode is restored even in mode 1, where the select-option group is hidden.
// Picking index 1 loads "b", "*.b" and mode 1.
void FilterDialogsTest::FindChoosingAnEntryRestoresSelectionMode()
{
    StateFiles files;
    Config2()->SetFindFileHistory({FindEntry(QStringLiteral("a"), QStringLiteral("*.a"), 2),
                                   FindEntry(QStringLiteral("b"), QStringLiteral("*.b"), 1)});
    TFormFindDlg dlg;
    dlg.SetupMode(1, false);
    dlg.SetCriteria(DefaultSearchCriteria);
    OnNextModal([&](QDialog*) {
        // Nothing is chosen on opening, so the clear-one button starts disabled.
        QCOMPARE(dlg.ComboBoxFilePattern->currentIndex(), -1);
        QVERIFY(!dlg.ButtonClearHistory1->isEnabled());
        dlg.ComboBoxFilePattern->setCurrentIndex(1);
        emit dlg.ComboBoxFilePattern->activated(1);
        QCOMPARE(dlg.EditSettingName->text(), QStringLiteral("b"));
        QCOMPARE(dlg.ComboBoxFilePattern->currentText(), QStringLiteral("*.b"));
        QCOMPARE(dlg.GetSelectMode(), 1);
        QVERIFY(dlg.ButtonClearHistory1->isEnabled());
        dlg.ButtonCancel->click();
    });
    QCOMPARE(dlg.ShowModalFor(), 2);
}

// Typing after a chosen entry's text, for example "*.a" becoming "*.ax", drops the choice to -1
// and disables clear-one. Clear-one therefore never deletes an entry the box no longer shows.
void FilterDialogsTest::FindTypingLeavesNoEntrySelected()
{
    StateFiles files;
    Config2()->SetFindFileHistory({FindEntry(QStringLiteral("a"), QStringLiteral("*.a"))});
    TFormFindDlg dlg;
    dlg.SetupMode(1, false);
    dlg.SetCriteria(DefaultSearchCriteria);
    OnNextModal([&](QDialog*) {
        dlg.ComboBoxFilePattern->setCurrentIndex(0);
        emit dlg.ComboBoxFilePattern->activated(0);
        QVERIFY(dlg.ButtonClearHistory1->isEnabled());
        QTest::keyClicks(dlg.ComboBoxFilePattern->lineEdit(), QStringLiteral("x"));
        QCOMPARE(dlg.ComboBoxFilePattern->currentText(), QStringLiteral("*.ax"));
        QCOMPARE(dlg.ComboBoxFilePattern->currentIndex(), -1);
        QVERIFY(!dlg.ButtonClearHistory1->isEnabled());
        dlg.ButtonCancel->click();
    });
    QCOMPARE(dlg.ShowModalFor(), 2);
}

// Typing an entry's exact pattern does not choose it: the index stays -1 and the name and excluded
// folder keep their earlier values. Only activated loads an entry.
void FilterDialogsTest::FindTypingAnEntrysPatternChoosesNothing()
{
    // A pattern typed to the letter and the box left: the rest of the dialog
    // stays as the user set it.
    StateFiles files;
    FindHistoryEntry entry = FindEntry(QStringLiteral("a"), QStringLiteral("*.a"));
    entry.Criteria.ExcDirPattern = QStringLiteral(".git");
    Config2()->SetFindFileHistory({entry});
    TFormFindDlg dlg;
    dlg.SetupMode(1, false);
    dlg.SetCriteria(DefaultSearchCriteria);
    OnNextModal([&](QDialog*) {
        QLineEdit* edit = dlg.ComboBoxFilePattern->lineEdit();
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("*.a"));
        // keyClicks does not move the focus away, so leaving the box is simulated by emitting
        // editingFinished by hand.
        emit edit->editingFinished(); // as it loses the focus
        QCOMPARE(dlg.EditExcDirPattern->text(), DefaultSearchCriteria.ExcDirPattern);
        QCOMPARE(dlg.EditSettingName->text(), QString());
        QCOMPARE(dlg.ComboBoxFilePattern->currentIndex(), -1);
        QCOMPARE(dlg.ComboBoxFilePattern->currentText(), QStringLiteral("*.a"));
        dlg.ButtonCancel->click();
    });
    QCOMPARE(dlg.ShowModalFor(), 2);
}

void FilterDialogsTest::FindClearOneAndAll()
{
    StateFiles files;
    // FakeQuestions installs itself through SetQuestions on construction and restores the previous
    // handler in its destructor. Its scope must therefore cover every message box in the test, and
    // nested instances must be destroyed in reverse order of creation.
    FakeQuestions questions;
    Config2()->SetSelectFileHistory({FindEntry(QStringLiteral("a"), QStringLiteral("*.a")),
                                     FindEntry(QStringLiteral("b"), QStringLiteral("*.b")),
                                     FindEntry(QStringLiteral("c"), QStringLiteral("*.c"))});
    TFormFindDlg dlg;
    dlg.SetupMode(0, false);
    dlg.SetCriteria(DefaultSelectCriteria);
    OnNextModal([&](QDialog*) {
        dlg.ComboBoxFilePattern->setCurrentIndex(1);
        emit dlg.ComboBoxFilePattern->activated(1);

        // Cancel in the question changes nothing.
        questions.Answer = mr::Cancel;
        // With Cancel as the answer, the clear is dropped and all three entries stay listed.
        dlg.ButtonClearHistory1->click();
        QCOMPARE(dlg.ComboBoxFilePattern->count(), 3);

        questions.Answer = mr::Ok;
        // With OK, the chosen "b" is removed from the stored history, the box text and name are
        // emptied, and clear-one turns off because nothing is chosen any more.
        dlg.ButtonClearHistory1->click();
        QCOMPARE(questions.Asked.last().Text, QStringLiteral("この履歴を消去します\r\n\r\nよろしいですか？"));
        QCOMPARE(questions.Asked.last().Icon, MsgIcon::Information);
        QCOMPARE(questions.Asked.last().Buttons, MsgButtons::OkCancel);
        QCOMPARE(dlg.ComboBoxFilePattern->currentText(), QString());
        QCOMPARE(dlg.EditSettingName->text(), QString());
        QVERIFY(!dlg.ButtonClearHistory1->isEnabled());
        QCOMPARE(Pairs(Config2()->GetSelectFileHistory()), QStringList({"a|*.a", "c|*.c"}));

        // Clear-all also asks, and the answer is still OK; it empties both the box and the stored
        // select history.
        dlg.ButtonClearAllHistory->click();
        QCOMPARE(questions.Asked.last().Text, QStringLiteral("履歴を全消去します\r\n\r\nよろしいですか？"));
        QCOMPARE(dlg.ComboBoxFilePattern->count(), 0);
        QVERIFY(Config2()->GetSelectFileHistory().empty());
        dlg.ButtonCancel->click();
    });
    QCOMPARE(dlg.ShowModalFor(), 2);
    // Clears confirmed before a Cancel stand.
    QVERIFY(Config2()->GetSelectFileHistory().empty());
}

// Takes the file's bytes after an UpdateFile, runs the dialog in import mode, then writes again.
// Identical bytes show that import mode changed nothing UpdateFile saves, while GetCriteria still
// returns the chosen entry's pattern.
void FilterDialogsTest::FindImportModeWritesNothing()
{
    StateFiles files;
    Config2()->SetSelectFileHistory({FindEntry(QStringLiteral("a"), QStringLiteral("*.a"), 1)});
    Config2()->UpdateFile();
    // The immediately invoked lambda keeps the QFile scoped, so the file is closed before the
    // dialog runs.
    const QByteArray before = [&] { QFile f(files.StatePath()); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    TFormFindDlg dlg;
    dlg.SetupMode(0, true);
    dlg.SetCriteria(DefaultSelectCriteria);
    QCOMPARE(RunFind(dlg, [&] {
                 // In import mode the box is not editable, so an entry can be chosen but a pattern
                 // cannot be typed.
                 QVERIFY(!dlg.ComboBoxFilePattern->isEditable());
                 dlg.ComboBoxFilePattern->setCurrentIndex(0);
                 emit dlg.ComboBoxFilePattern->activated(0);
             }),
             1);
    QCOMPARE(dlg.GetCriteria().FilePattern, QStringLiteral("*.a"));
    QCOMPARE(Pairs(Config2()->GetSelectFileHistory()), QStringList{"a|*.a"});
    Config2()->UpdateFile();
    QFile f(files.StatePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

// Mode 0 imports from the search history through the cross-import button. The nested dialog is a
// TFormFindDlg named "FormFindDlg2" in search import mode. After its OK, only filter controls
// change: the folder pattern and regexp arrive, while the name "mine" and selection mode 2 stay.
void FilterDialogsTest::FindImportsFromTheOtherHistory()
{
    StateFiles files;
    FindHistoryEntry other = FindEntry(QStringLiteral("found"), QStringLiteral("*.cpp"));
    other.Criteria.DirPattern = QStringLiteral("src");
    other.Criteria.DirRegexp = true;
    Config2()->SetFindFileHistory({other});
    TFormFindDlg dlg;
    dlg.SetupMode(0, false);
    dlg.SetCriteria(DefaultSelectCriteria);
    dlg.SetSelectMode(2);
    OnNextModal([&](QDialog*) {
        dlg.EditSettingName->setText(QStringLiteral("mine"));
        // This handler is registered inside the outer one, with &dlg as owner, so it handles the
        // dialog opened by the click below and not dlg again.
        OnNextModal(
            [](QDialog* nested) {
                auto* find = qobject_cast<TFormFindDlg*>(nested);
                QVERIFY(find);
                QCOMPARE(find->objectName(), QStringLiteral("FormFindDlg2"));
                QCOMPARE(find->windowTitle(), QStringLiteral("ＯＫでこの設定を取り込む / ファイル検索"));
                find->ComboBoxFilePattern->setCurrentIndex(0);
                emit find->ComboBoxFilePattern->activated(0);
                find->ButtonOk->click();
            },
            &dlg);
        // The click returns only after the nested handler has pressed OK, so the checks below
        // already see the imported values.
        dlg.ButtonImpFindDlg->click();
        // Only the eight filter controls changed.
        QCOMPARE(dlg.ComboBoxFilePattern->currentText(), QStringLiteral("*.cpp"));
        QCOMPARE(dlg.EditDirPattern->text(), QStringLiteral("src"));
        QVERIFY(dlg.CheckBoxDirRegexp->isChecked());
        QCOMPARE(dlg.EditSettingName->text(), QStringLiteral("mine"));
        QCOMPARE(dlg.GetSelectMode(), 2);
        dlg.ButtonCancel->click();
    });
    QCOMPARE(dlg.ShowModalFor(), 2);
    // The nested dialog wrote nothing.
    QCOMPARE(Pairs(Config2()->GetFindFileHistory()), QStringList{"found|*.cpp"});
}

// Mode 1 imports from the options history. The nested options dialog opens in import copy mode
// with its copy group hidden; only the pattern comes back, and the options history keeps its
// single entry.
void FilterDialogsTest::FindImportsFromTheOptionsHistory()
{
    StateFiles files;
    Config2()->SetPreOptionHistory({PreEntry(QStringLiteral("opt"), QStringLiteral("*.bak"))});
    TFormFindDlg dlg;
    dlg.SetupMode(1, false);
    dlg.SetCriteria(DefaultSearchCriteria);
    OnNextModal([&](QDialog*) {
        OnNextModal(
            [](QDialog* nested) {
                auto* pre = qobject_cast<TFormPreOptionDlg*>(nested);
                QVERIFY(pre);
                QCOMPARE(pre->windowTitle(), QStringLiteral("ＯＫでこの設定を取り込む / 詳細 コピー"));
                QVERIFY(pre->GroupBoxCopyOption->isHidden());
                pre->ComboBoxFilePattern->setCurrentIndex(0);
                emit pre->ComboBoxFilePattern->activated(0);
                pre->ButtonOk->click();
            },
            &dlg);
        dlg.ButtonImpPreOpeDlg->click();
        QCOMPARE(dlg.ComboBoxFilePattern->currentText(), QStringLiteral("*.bak"));
        dlg.ButtonCancel->click();
    });
    QCOMPARE(dlg.ShowModalFor(), 2);
    QCOMPARE(Config2()->GetPreOptionHistory().size(), size_t(1));
}

// An import shows another filter than the entry chosen before: that entry is
// no longer chosen, so 消去 is off and deletes nothing the box does not show.
// An import of the chosen entry's own pattern keeps it chosen.
void FilterDialogsTest::FindImportLeavesNoEntryChosenUnlessItShowsIt_data()
{
    QTest::addColumn<bool>("fromOptions"); // else from the other find history
    QTest::addColumn<QString>("imported");
    QTest::addColumn<bool>("stillChosen");
    QTest::newRow("the other history, another pattern") << false << QStringLiteral("*.cpp") << false;
    QTest::newRow("the options history, another pattern") << true << QStringLiteral("*.bak") << false;
    QTest::newRow("the other history, the chosen pattern") << false << QStringLiteral("*.b") << true;
}

// After choosing "b", an import from either source replaces the pattern. Unless the imported
// pattern is "*.b", the choice drops to -1 and clear-one turns off. Clicking it then deletes
// nothing, because QAbstractButton::click does nothing on a disabled button.
void FilterDialogsTest::FindImportLeavesNoEntryChosenUnlessItShowsIt()
{
    QFETCH(bool, fromOptions);
    QFETCH(QString, imported);
    QFETCH(bool, stillChosen);
    StateFiles files;
    FakeQuestions questions;
    questions.Answer = mr::Ok;
    Config2()->SetSelectFileHistory({FindEntry(QStringLiteral("a"), QStringLiteral("*.a")),
                                     FindEntry(QStringLiteral("b"), QStringLiteral("*.b"))});
    // Both sources hold the same pattern, so the row's fromOptions flag alone decides which button
    // is exercised.
    Config2()->SetFindFileHistory({FindEntry(QStringLiteral("found"), imported)});
    Config2()->SetPreOptionHistory({PreEntry(QStringLiteral("opt"), imported)});
    TFormFindDlg dlg;
    dlg.SetupMode(0, false);
    dlg.SetCriteria(DefaultSelectCriteria);
    OnNextModal([&](QDialog*) {
        dlg.ComboBoxFilePattern->setCurrentIndex(1);
        emit dlg.ComboBoxFilePattern->activated(1);
        QVERIFY(dlg.ButtonClearHistory1->isEnabled());
        // Armed before the click so that the nested dialog is answered from inside its own modal
        // run.
        ImportFirstEntryNext(&dlg);
        (fromOptions ? dlg.ButtonImpPreOpeDlg : dlg.ButtonImpFindDlg)->click();
        QCOMPARE(dlg.ComboBoxFilePattern->currentText(), imported);
        QCOMPARE(dlg.ComboBoxFilePattern->currentIndex(), stillChosen ? 1 : -1);
        QCOMPARE(dlg.ButtonClearHistory1->isEnabled(), stillChosen);
        dlg.ButtonClearHistory1->click();
        QCOMPARE(Pairs(Config2()->GetSelectFileHistory()),
                 stillChosen ? QStringList{"a|*.a"} : QStringList({"a|*.a", "b|*.b"}));
        dlg.ButtonCancel->click();
    });
    QCOMPARE(dlg.ShowModalFor(), 2);
}

// Options-dialog counterpart: chosen entry "a", then "*.jpg" is imported from the select history.
// The clear-one action turns off, and the button click leaves "a|*.a" stored.
void FilterDialogsTest::PreImportOfAnotherPatternLeavesNoEntryChosen()
{
    StateFiles files;
    FakeQuestions questions;
    questions.Answer = mr::Ok;
    Config2()->SetSelectFileHistory({FindEntry(QStringLiteral("sel"), QStringLiteral("*.jpg"))});
    Config2()->SetPreOptionHistory({PreEntry(QStringLiteral("a"), QStringLiteral("*.a"))});
    TFormPreOptionDlg dlg;
    dlg.SetMode(0, false);
    dlg.SetPatternParam(DefaultPreOptionCriteria);
    OnNextModal([&](QDialog*) {
        dlg.ComboBoxFilePattern->setCurrentIndex(0);
        emit dlg.ComboBoxFilePattern->activated(0);
        QVERIFY(dlg.ActionClearHistory1->isEnabled());
        ImportFirstEntryNext(&dlg);
        dlg.ButtonRefFindDlgSelect->click();
        QCOMPARE(dlg.ComboBoxFilePattern->currentText(), QStringLiteral("*.jpg"));
        QCOMPARE(dlg.ComboBoxFilePattern->currentIndex(), -1);
        QVERIFY(!dlg.ActionClearHistory1->isEnabled());
        dlg.ButtonClearHistory1->click();
        QCOMPARE(Pairs(Config2()->GetPreOptionHistory()), QStringList{"a|*.a"});
        dlg.ButtonCancel->click();
    });
    QCOMPARE(dlg.Execute(), 2);
}

// Mode 0 is copy, 1 is move, 2 is the delete chooser and 3 is detailed delete. With apply-to-all
// on, choices 0 to 2 give 14 and choice 3 gives 1. With it off, or in mode 2, the result is 1.
void FilterDialogsTest::PreResult_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("applyToAll");
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("result");
    for (int mode : {0, 1}) {
        const char* m = mode == 0 ? "copy" : "move";
        QTest::addRow("%s, all, overwrite", m) << mode << true << 1 << 14;
        QTest::addRow("%s, all, nothing", m) << mode << true << 0 << 14;
        QTest::addRow("%s, all, newer", m) << mode << true << 2 << 14;
        QTest::addRow("%s, all, rename", m) << mode << true << 3 << 1;
        QTest::addRow("%s, ask, overwrite", m) << mode << false << 1 << 1;
    }
    QTest::newRow("delete chooser") << 2 << true << 1 << 1;
    QTest::newRow("detailed delete, all, nothing") << 3 << true << 0 << 14;
    QTest::newRow("detailed delete, all, force") << 3 << true << 1 << 14;
    QTest::newRow("detailed delete, ask") << 3 << false << 1 << 1;
}

void FilterDialogsTest::PreResult()
{
    QFETCH(int, mode);
    QFETCH(bool, applyToAll);
    QFETCH(int, choice);
    QFETCH(int, result);
    StateFiles files;
    TFormPreOptionDlg dlg;
    dlg.SetMode(mode, false);
    // The delete chooser starts at 0 and is moved to 1 inside the run, so the check after OK
    // proves the dialog keeps a change made while it was open.
    dlg.RadioGroupDelete->SetItemIndex(0);
    dlg.SetPatternParam(DefaultPreOptionCriteria);
    dlg.SetCopyOption(DefaultCopyOptions);
    dlg.SetMoveOption(DefaultMoveOptions);
    dlg.SetDeleteOption(DefaultDeleteOptions);
    QCOMPARE(RunPre(dlg, [&] {
                 // Modes 2 and 3 both fall through to the delete controls.
                 QCheckBox* box = mode == 0 ? dlg.CheckBoxCopyConfrictAuto
                                  : mode == 1 ? dlg.CheckBoxMoveConfrictAuto
                                              : dlg.CheckBoxDelConfrictAuto;
                 RadioGroup* group = mode == 0 ? dlg.RadioGroupCopyConfrictMode
                                     : mode == 1 ? dlg.RadioGroupMoveConfrictMode
                                                 : dlg.RadioGroupDelConfrictMode;
                 // The apply-to-all boxes start off with their groups disabled; clicking one turns
                 // it on and enables the matching conflict group.
                 if (applyToAll)
                     box->click();
                 QCOMPARE(group->isEnabled(), applyToAll);
                 // The choice is set even while the group is disabled; GetCopyOption still reports
                 // it, as the "ask" row with choice 1 checks.
                 group->SetItemIndex(choice);
                 dlg.RadioGroupDelete->SetItemIndex(1);
             }),
             result);
    QCOMPARE(dlg.RadioGroupDelete->ItemIndex(), 1);
    if (mode == 0) {
        QCOMPARE(dlg.GetCopyOption().ConfrictAuto, applyToAll);
        QCOMPARE(dlg.GetCopyOption().ConfrictMode, choice);
    }
}

// The copy dialog saves an entry holding all three option sets, including the move and delete sets
// set while their groups are hidden. A move dialog picking that entry gets back the move options
// and the name, and its conflict group is enabled.
void FilterDialogsTest::PreEntryCarriesAllThreeOptionGroups()
{
    StateFiles files;
    {
        TFormPreOptionDlg copy;
        copy.SetMode(0, false);
        copy.SetPatternParam(DefaultPreOptionCriteria);
        copy.SetCopyOption(DefaultCopyOptions);
        QCOMPARE(RunPre(copy, [&] {
                     copy.EditSettingName->setText(QStringLiteral("set"));
                     // One click on the empty-folder box is the only change to the copy options,
                     // so the saved copy set is the defaults with that box toggled.
                     copy.CheckBoxCopyNoMakeEmptyDir->click();
                     // The hidden groups are stored too.
                     copy.SetMoveOption(MoveOptions{true, true, 2});
                     copy.SetDeleteOption(DeleteOptions{true, true, 1});
                 }),
                 1);
    }
    const std::vector<PreOptionHistoryEntry> saved = Config2()->GetPreOptionHistory();
    QCOMPARE(saved.size(), size_t(1));
    QCOMPARE(saved[0].CopyOpt, (CopyOptions{true, false, 0}));
    QCOMPARE(saved[0].MoveOpt, (MoveOptions{true, true, 2}));
    QCOMPARE(saved[0].DeleteOpt, (DeleteOptions{true, true, 1}));

    TFormPreOptionDlg move;
    move.SetMode(1, false);
    move.SetPatternParam(DefaultPreOptionCriteria);
    move.SetMoveOption(DefaultMoveOptions);
    OnNextModal([&](QDialog*) {
        move.ComboBoxFilePattern->setCurrentIndex(0);
        emit move.ComboBoxFilePattern->activated(0);
        QCOMPARE(move.GetMoveOption(), (MoveOptions{true, true, 2}));
        QVERIFY(move.RadioGroupMoveConfrictMode->isEnabled());
        QCOMPARE(move.EditSettingName->text(), QStringLiteral("set"));
        move.ButtonCancel->click();
    });
    QCOMPARE(move.Execute(), 2);
}

// Detailed delete with default filters: the move empty-folder box is off and the caution label
// hidden, while the copy and delete empty-folder boxes stay enabled. An excluded folder activates
// the filter, which enables the move box and shows the caution; ticking the delete empty-folder
// box hides the caution again.
void FilterDialogsTest::PreFilterActivityGovernsEmptyFolderBoxes()
{
    StateFiles files;
    TFormPreOptionDlg dlg;
    dlg.SetMode(3, false);
    dlg.SetPatternParam(DefaultPreOptionCriteria);
    dlg.SetDeleteOption(DefaultDeleteOptions);
    dlg.ControlChange();
    QVERIFY(!dlg.CheckBoxMoveNoMoveEmptyDir->isEnabled());
    QVERIFY(dlg.LabelCautionDeleteDirAll->isHidden());
    QVERIFY(dlg.CheckBoxCopyNoMakeEmptyDir->isEnabled());
    QVERIFY(dlg.CheckBoxDelNoDelEmptyDir->isEnabled());

    dlg.EditExcDirPattern->setText(QStringLiteral("tmp"));
    QVERIFY(dlg.CheckBoxMoveNoMoveEmptyDir->isEnabled());
    QVERIFY(!dlg.LabelCautionDeleteDirAll->isHidden());
    dlg.CheckBoxDelNoDelEmptyDir->click();
    QVERIFY(dlg.LabelCautionDeleteDirAll->isHidden());
}

void FilterDialogsTest::PreApplyToAllBoxMovesFocusOnlyWhenClicked()
{
    StateFiles files;
    Config2()->SetPreOptionHistory({[] {
        PreOptionHistoryEntry e = PreEntry(QStringLiteral("h"), QStringLiteral("*.h"));
        e.CopyOpt = CopyOptions{false, true, 2};
        return e;
    }()});
    TFormPreOptionDlg dlg;
    dlg.SetMode(0, false);
    dlg.SetPatternParam(DefaultPreOptionCriteria);
    dlg.SetCopyOption(DefaultCopyOptions);
    OnNextModal([&](QDialog*) {
        dlg.EditSettingName->setFocus();
        dlg.ComboBoxFilePattern->setCurrentIndex(0);
        emit dlg.ComboBoxFilePattern->activated(0);
        QVERIFY(dlg.RadioGroupCopyConfrictMode->isEnabled());
        // processEvents lets any queued focus change happen before checking that loading the entry
        // did not pull the focus into the conflict group.
        QCoreApplication::processEvents();
        QVERIFY(!dlg.RadioGroupCopyConfrictMode->isAncestorOf(QApplication::focusWidget()));

        dlg.CheckBoxCopyConfrictAuto->click(); // off
        QVERIFY(!dlg.RadioGroupCopyConfrictMode->isEnabled());
        dlg.CheckBoxCopyConfrictAuto->click(); // on, by the user
        // Only a user's click that turns the box on moves the focus into the group; QTRY_VERIFY
        // polls in case that move is deferred.
        QTRY_VERIFY(dlg.RadioGroupCopyConfrictMode->isAncestorOf(QApplication::focusWidget()));
        dlg.ButtonCancel->click();
    });
    QCOMPARE(dlg.Execute(), 2);
}

// Cancel writes nothing even with a name typed, and the 100 entries stay. OK with "new" prepends
// "new|*", using the default pattern, and drops n99, so the list stays at 100 with n98 last.
void FilterDialogsTest::PreHistoryLimitAndCancel()
{
    StateFiles files;
    std::vector<PreOptionHistoryEntry> list;
    for (int i = 0; i < 100; ++i)
        list.push_back(PreEntry(QStringLiteral("n%1").arg(i), QStringLiteral("*.%1").arg(i)));
    Config2()->SetPreOptionHistory(list);
    {
        TFormPreOptionDlg dlg;
        dlg.SetMode(0, false);
        dlg.SetPatternParam(DefaultPreOptionCriteria);
        OnNextModal([&](QDialog*) {
            dlg.EditSettingName->setText(QStringLiteral("cancelled"));
            dlg.ButtonCancel->click();
        });
        QCOMPARE(dlg.Execute(), 2);
        QCOMPARE(Config2()->GetPreOptionHistory().size(), size_t(100));
    }
    TFormPreOptionDlg dlg;
    dlg.SetMode(0, false);
    dlg.SetPatternParam(DefaultPreOptionCriteria);
    QCOMPARE(RunPre(dlg, [&] { dlg.EditSettingName->setText(QStringLiteral("new")); }), 1);
    const QStringList saved = Pairs(Config2()->GetPreOptionHistory());
    QCOMPARE(saved.size(), 100);
    QCOMPARE(saved.first(), QStringLiteral("new|*"));
    QCOMPARE(saved.last(), QStringLiteral("n98|*.98"));
}

// Import mode hides the copy group, both clear buttons, both reference buttons, the tester and the
// label, and locks the box against typing. OK returns the chosen pattern through GetPatternParam,
// and the history is left as it was.
void FilterDialogsTest::PreImportModeHidesOptionsAndWritesNothing()
{
    StateFiles files;
    Config2()->SetPreOptionHistory({PreEntry(QStringLiteral("a"), QStringLiteral("*.a"))});
    TFormPreOptionDlg dlg;
    dlg.SetMode(0, true);
    dlg.SetPatternParam(DefaultPreOptionCriteria);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("ＯＫでこの設定を取り込む / 詳細 コピー"));
    QVERIFY(dlg.GroupBoxCopyOption->isHidden());
    QVERIFY(dlg.ButtonClearHistory1->isHidden());
    QVERIFY(dlg.ButtonClearHistory->isHidden());
    QVERIFY(dlg.ButtonRefFindDlgSelect->isHidden());
    QVERIFY(dlg.ButtonRefFindDlgSearch->isHidden());
    QVERIFY(dlg.FrameTestRegExp1->isHidden());
    QVERIFY(dlg.LabelImport->isHidden());
    QVERIFY(!dlg.ComboBoxFilePattern->isEditable());
    QCOMPARE(RunPre(dlg, [&] {
                 dlg.ComboBoxFilePattern->setCurrentIndex(0);
                 emit dlg.ComboBoxFilePattern->activated(0);
             }),
             1);
    QCOMPARE(dlg.GetPatternParam().FilePattern, QStringLiteral("*.a"));
    QCOMPARE(Pairs(Config2()->GetPreOptionHistory()), QStringList{"a|*.a"});
}

// The options dialog's confirmation texts match the find dialog's apart from one added middle
// line. The fake's default answer, mr::Ok, lets both clears go ahead.
void FilterDialogsTest::PreClearTextsNameTheSharedHistory()
{
    StateFiles files;
    FakeQuestions questions;
    Config2()->SetPreOptionHistory({PreEntry(QStringLiteral("a"), QStringLiteral("*.a")),
                                    PreEntry(QStringLiteral("b"), QStringLiteral("*.b"))});
    TFormPreOptionDlg dlg;
    dlg.SetMode(1, false);
    dlg.SetPatternParam(DefaultPreOptionCriteria);
    OnNextModal([&](QDialog*) {
        // The clear-one action and button both start off, because nothing is chosen on opening.
        QVERIFY(!dlg.ActionClearHistory1->isEnabled());
        QVERIFY(!dlg.ButtonClearHistory1->isEnabled());
        dlg.ComboBoxFilePattern->setCurrentIndex(0);
        emit dlg.ComboBoxFilePattern->activated(0);
        QVERIFY(dlg.ButtonClearHistory1->isEnabled());
        dlg.ButtonClearHistory1->click();
        QCOMPARE(questions.Asked.last().Text,
                 QStringLiteral("この履歴を消去します\r\n(履歴はコピー/移動/削除 共通です)\r\n\r\nよろしいですか？"));
        QCOMPARE(Pairs(Config2()->GetPreOptionHistory()), QStringList{"b|*.b"});
        dlg.ButtonClearHistory->click();
        QCOMPARE(questions.Asked.last().Text,
                 QStringLiteral("履歴を全消去します\r\n(履歴はコピー/移動/削除 共通です)\r\n\r\nよろしいですか？"));
        QVERIFY(Config2()->GetPreOptionHistory().empty());
        dlg.ButtonCancel->click();
    });
    QCOMPARE(dlg.Execute(), 2);
}

// The copy dialog imports from the select history. The nested find dialog opens in select import
// mode with its select group hidden; only the pattern "*.jpg" comes back, and the copy options
// stay exactly as set.
void FilterDialogsTest::PreImportsFromTheFindHistory()
{
    StateFiles files;
    Config2()->SetSelectFileHistory({FindEntry(QStringLiteral("sel"), QStringLiteral("*.jpg"))});
    TFormPreOptionDlg dlg;
    dlg.SetMode(0, false);
    dlg.SetPatternParam(DefaultPreOptionCriteria);
    dlg.SetCopyOption(CopyOptions{true, true, 1});
    OnNextModal([&](QDialog*) {
        OnNextModal(
            [](QDialog* nested) {
                auto* find = qobject_cast<TFormFindDlg*>(nested);
                QVERIFY(find);
                QCOMPARE(find->windowTitle(), QStringLiteral("ＯＫでこの設定を取り込む / 選択/解除"));
                QVERIFY(find->GroupBoxSelectOption->isHidden());
                find->ComboBoxFilePattern->setCurrentIndex(0);
                emit find->ComboBoxFilePattern->activated(0);
                find->ButtonOk->click();
            },
            &dlg);
        dlg.ButtonRefFindDlgSelect->click();
        QCOMPARE(dlg.ComboBoxFilePattern->currentText(), QStringLiteral("*.jpg"));
        QCOMPARE(dlg.GetCopyOption(), (CopyOptions{true, true, 1}));
        dlg.ButtonCancel->click();
    });
    QCOMPARE(dlg.Execute(), 2);
}

// In both dialogs, Return acts as OK. The find dialog returns 1 and saves "|*.md". The options
// dialog returns 14 with these copy options, saves "k|*", and its box then lists that one entry.
void FilterDialogsTest::EnterIsOkInBothDialogs()
{
    StateFiles files;
    TFormFindDlg find;
    find.SetupMode(1, false);
    find.SetCriteria(DefaultSearchCriteria);
    OnNextModal([&](QDialog*) {
        // Focus is placed in the box first so that Return is handled as it would be while a user
        // types there.
        find.ComboBoxFilePattern->setFocus();
        QTest::keyClicks(find.ComboBoxFilePattern->lineEdit(), QStringLiteral("*.md"));
        QTest::keyClick(find.ComboBoxFilePattern->lineEdit(), Qt::Key_Return);
    });
    QCOMPARE(find.ShowModalFor(), 1);
    QCOMPARE(Pairs(Config2()->GetFindFileHistory()), QStringList{"|*.md"});

    TFormPreOptionDlg pre;
    pre.SetMode(0, false);
    pre.SetPatternParam(DefaultPreOptionCriteria);
    pre.SetCopyOption(CopyOptions{false, true, 1});
    OnNextModal([&](QDialog*) {
        pre.EditSettingName->setFocus();
        QTest::keyClicks(pre.EditSettingName, QStringLiteral("k"));
        QTest::keyClick(pre.EditSettingName, Qt::Key_Return);
    });
    QCOMPARE(pre.Execute(), 14);
    QCOMPARE(Pairs(Config2()->GetPreOptionHistory()), QStringList{"k|*"});
    QCOMPARE(pre.ComboBoxFilePattern->count(), 1);
}

// QTEST_MAIN creates the application object that widgets need and runs the slots above.
QTEST_MAIN(FilterDialogsTest)
#include "FilterDialogsTest.moc"
