// The small operation dialogs: sort, incremental search, search results,
// hash, clipboard and make-folder.
#include "controls/RadioGroup.h"
#include "dialogs/UnitClipboardOpt.h"
#include "dialogs/UnitHash.h"
#include "dialogs/UnitISearch.h"
#include "dialogs/UnitMakeDir.h"
#include "dialogs/UnitSearchFileResult.h"
#include "dialogs/UnitSort.h"
#include "filelist/FileListView.h"
#include "foundation/ModalResult.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Stands in for a pane's file list and records what the windows asked of it.
struct FakeList {
    // A QPointer turns null when the object is deleted, which lets the tests remove the list under
    // a window. Deleting the null pointer again in the destructor does nothing.
    QPointer<QObject> Object = new QObject;
    QStringList Calls;

    FileListTarget Target()
    {
        FileListTarget t;
        t.List = Object;
        // Each request is recorded as text and answered true. The two flags show up in the
        // expected strings as 0 or 1.
        t.SelectByPrefix = [this](const QString& text, bool filesOnly, bool ignoreCase) {
            Calls << QStringLiteral("select:%1:%2:%3").arg(text).arg(filesOnly).arg(ignoreCase);
            return true;
        };
        t.GoToFile = [this](const QString& path) { Calls << QStringLiteral("goto:") + path; };
        return t;
    }
    ~FakeList() { delete Object; }
};

// Row i of a result window's list.
QModelIndex Hit(const TFormSearchFileResult* w, int i)
{
    return w->ListBoxFiles->model()->index(i, 0);
}

void ClickHit(TFormSearchFileResult* w, int i)
{
    QTest::mouseClick(w->ListBoxFiles->viewport(), Qt::LeftButton, {}, w->ListBoxFiles->visualRect(Hit(w, i)).center());
}

// Runs dialog->exec() while `act` is done to the shown dialog.
int ExecWith(QDialog* dialog, std::function<void()> act)
{
    // The dialog is activated first so that keys reach it. act must close the dialog itself, since
    // nothing here ends exec() for it.
    QTimer::singleShot(0, dialog, [dialog, act] {
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        act();
    });
    return dialog->exec();
}

} // namespace

class SmallDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void SortOrderMapsToTypeAndDirection_data();
    void SortOrderMapsToTypeAndDirection();
    void SortReadsNoSortWhateverTheDirection();
    void SortKeyPicksTypeAndClosesKeepingDirection();
    void SortCancelAndEscAnswerCancel();
    void ISearchAsksTheListOnEveryChange();
    void ISearchClosesWithOkOnEnterAndEsc_data();
    void ISearchClosesWithOkOnEnterAndEsc();
    void ISearchLeavesADestroyedListAlone();
    void SearchResultClickGoesToTheFile();
    void SearchResultKeysGoToTheHitAsAClickDoes_data();
    void SearchResultKeysGoToTheHitAsAClickDoes();
    void SearchResultDrawsALineBreakApartFromTypedCharacters();
    void SearchResultOfManyHitsNeverHoldsTheWindow();
    void SearchResultOfAClosedPaneTouchesNoList();
    void SearchResultOpensCentredAndOnTheScreen_data();
    void SearchResultOpensCentredAndOnTheScreen();
    void SearchResultFreesItselfWhenClosed();
    void HashVerifyBoxEnablesTheMemoAndKeepsItsText();
    void HashTypeIsTheChosenItem();
    void ClipboardOptionStartsWithNameOnly();
    void MakeDirAnswersOkWithTheTypedName();
    void ISearchMovesTheCursorOfARealList();
    void SearchResultClickSwitchesARealListToTheFilesFolder();
    void SearchResultOutlivesItsRealList();
};

void SmallDialogsTest::SortOrderMapsToTypeAndDirection_data()
{
    QTest::addColumn<int>("sortType");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("direction");
    // sortType 0 maps to type 0 with direction 0. Each type from 1 to 4 then takes two numbers,
    // direction 0 and then 1; for example, 5 gives type 3, direction 0.
    const int table[9][2] = {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {4, 0}, {4, 1}};
    for (int i = 0; i < 9; ++i)
        QTest::addRow("%d", i) << i << table[i][0] << table[i][1];
}

void SmallDialogsTest::SortOrderMapsToTypeAndDirection()
{
    QFETCH(int, sortType);
    QFETCH(int, type);
    QFETCH(int, direction);
    TFormSort dlg;
    dlg.SetSortType(kelnor::FileSortType(sortType));
    QCOMPARE(dlg.RadioGroupType->ItemIndex(), type);
    QCOMPARE(dlg.RadioGroupDirection->ItemIndex(), direction);
    // Reading the sort type back gives the value that was set, for all nine rows.
    QCOMPARE(dlg.GetSortType(), kelnor::FileSortType(sortType));
}

void SmallDialogsTest::SortReadsNoSortWhateverTheDirection()
{
    TFormSort dlg;
    dlg.RadioGroupType->SetItemIndex(0);
    // Type 0 reads as fstNone whatever the direction radio holds; here the direction is 1.
    dlg.RadioGroupDirection->SetItemIndex(1);
    QCOMPARE(dlg.GetSortType(), kelnor::fstNone);
}

void SmallDialogsTest::SortKeyPicksTypeAndClosesKeepingDirection()
{
    TFormSort dlg;
    dlg.SetSortType(kelnor::fstDateBig);
    // The date is set with the large direction. Key E picks type 2, keeps the direction and closes
    // with Ok, which gives fstExtBig.
    const int result = ExecWith(&dlg, [&] { QTest::keyClick(&dlg, Qt::Key_E); });
    QCOMPARE(result, mr::Ok);
    QCOMPARE(dlg.RadioGroupType->ItemIndex(), 2);
    QCOMPARE(dlg.GetSortType(), kelnor::fstExtBig);
}

void SmallDialogsTest::SortCancelAndEscAnswerCancel()
{
    TFormSort dlg;
    dlg.SetSortType(kelnor::fstNameSmall);
    // One dialog is run three times. Button2, Esc and closing the window each answer mr::Cancel.
    QCOMPARE(ExecWith(&dlg, [&] { dlg.Button2->click(); }), mr::Cancel);
    QCOMPARE(ExecWith(&dlg, [&] { QTest::keyClick(&dlg, Qt::Key_Escape); }), mr::Cancel);
    QCOMPARE(ExecWith(&dlg, [&] { dlg.close(); }), mr::Cancel);
}

void SmallDialogsTest::ISearchAsksTheListOnEveryChange()
{
    FakeList list;
    TFormISearch dlg(nullptr, list.Target(), false, true);
    // The constructor's last two arguments set only-files off and ignore case on, as these checks
    // show.
    QVERIFY(dlg.CheckBoxIC->isChecked());
    QVERIFY(!dlg.CheckBoxOnlyFile->isChecked());
    QTest::keyClicks(dlg.EditFileName, QStringLiteral("ab"));
    dlg.CheckBoxOnlyFile->click();
    dlg.CheckBoxIC->click();
    // Each keystroke and each box click asks the list once with the current text and both flags:
    // "a", then "ab", then only-files on, then ignore case off.
    QCOMPARE(list.Calls, QStringList({QStringLiteral("select:a:0:1"), QStringLiteral("select:ab:0:1"),
                                      QStringLiteral("select:ab:1:1"), QStringLiteral("select:ab:1:0")}));
}

void SmallDialogsTest::ISearchClosesWithOkOnEnterAndEsc_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void SmallDialogsTest::ISearchClosesWithOkOnEnterAndEsc()
{
    QFETCH(int, key);
    FakeList list;
    TFormISearch dlg(nullptr, list.Target(), false, true);
    const int result = ExecWith(&dlg, [&] { QTest::keyClick(dlg.EditFileName, Qt::Key(key)); });
    // Both Enter and Esc close the search with Ok, never Cancel.
    QCOMPARE(result, mr::Ok);
}

void SmallDialogsTest::ISearchLeavesADestroyedListAlone()
{
    FakeList list;
    TFormISearch dlg(nullptr, list.Target(), false, true);
    // Deleting the list's object nulls the target's pointer. Typing must then make no call, even
    // though the callbacks are still set.
    delete list.Object;
    QTest::keyClicks(dlg.EditFileName, QStringLiteral("x"));
    QVERIFY(list.Calls.isEmpty());
}

void SmallDialogsTest::SearchResultClickGoesToTheFile()
{
    FakeList list;
    auto* w = new TFormSearchFileResult(nullptr, list.Target());
    w->setWindowTitle(QStringLiteral("検索結果"));
    // A name may hold a line break: still one row, shown with its mark, and
    // one target.
    w->SetLines({QStringLiteral("/tmp/a/one.txt"), QStringLiteral("/tmp/b/two\r\nlines.txt"),
                 QStringLiteral("/tmp/c/three.txt")});
    w->show();
    QCOMPARE(w->ListBoxFiles->model()->rowCount(), 3);
    // A line break is shown as the visible characters backslash-r backslash-n, while the click
    // below still goes to the real path with its break.
    QCOMPARE(Hit(w, 1).data().toString(), QStringLiteral("/tmp/b/two\\r\\nlines.txt"));
    ClickHit(w, 1);
    QCOMPARE(list.Calls, QStringList{QStringLiteral("goto:/tmp/b/two\r\nlines.txt")});
    w->close();
}

// The keys that move to another hit go to it as a click does, and Enter
// goes to the hit the cursor is on; keys that move nowhere go nowhere.
void SmallDialogsTest::SearchResultKeysGoToTheHitAsAClickDoes_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to"); // -1: no call
    QTest::newRow("Down") << 0 << int(Qt::Key_Down) << 1;
    QTest::newRow("Up") << 2 << int(Qt::Key_Up) << 1;
    QTest::newRow("End") << 0 << int(Qt::Key_End) << 2;
    QTest::newRow("Home") << 2 << int(Qt::Key_Home) << 0;
    // With only three rows, PageDown from row 0 stops at the last row, 2.
    QTest::newRow("PageDown") << 0 << int(Qt::Key_PageDown) << 2;
    QTest::newRow("Enter") << 1 << int(Qt::Key_Return) << 1;
    QTest::newRow("keypad Enter") << 1 << int(Qt::Key_Enter) << 1;
    QTest::newRow("Up at the top") << 0 << int(Qt::Key_Up) << -1;
}

void SmallDialogsTest::SearchResultKeysGoToTheHitAsAClickDoes()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    const QStringList paths{QStringLiteral("/tmp/a/one.txt"), QStringLiteral("/tmp/b/two.txt"),
                            QStringLiteral("/tmp/c/three.txt")};
    FakeList list;
    auto* w = new TFormSearchFileResult(nullptr, list.Target());
    w->SetLines(paths);
    w->show();
    w->ListBoxFiles->setCurrentIndex(Hit(w, from));
    // The keypad Enter row sends KeypadModifier so that it arrives as the keypad key, not as
    // Return.
    QTest::keyClick(w->ListBoxFiles, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(list.Calls, to < 0 ? QStringList() : QStringList{QStringLiteral("goto:") + paths[to]});
    // Going to a hit leaves the result window open.
    QVERIFY(w->isVisible());
    w->close();
}

// A line break in a hit is drawn as a mark no name can draw: apart from a
// name that holds the very characters of the mark, "\\" and "n".
void SmallDialogsTest::SearchResultDrawsALineBreakApartFromTypedCharacters()
{
    FakeList list;
    auto* w = new TFormSearchFileResult(nullptr, list.Target());
    // The second name holds the real backslash and "n", so both rows end up with the same display
    // text.
    w->SetLines({QStringLiteral("/tmp/two\nlines.txt"), QStringLiteral("/tmp/two\\nlines.txt")});
    w->resize(600, 200);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(Hit(w, 0).data().toString(), Hit(w, 1).data().toString()); // the same text
    // With no current row, neither row is highlighted, so any difference in the images comes only
    // from how the text is drawn.
    w->ListBoxFiles->setCurrentIndex(QModelIndex()); // no cursor on either row
    const QImage img = w->ListBoxFiles->viewport()->grab().toImage();
    const QRect first = w->ListBoxFiles->visualRect(Hit(w, 0));
    const QRect second = w->ListBoxFiles->visualRect(Hit(w, 1));
    QVERIFY2(img.copy(first) != img.copy(second),
             "a line break is drawn as the typed characters are");
    w->close();
}

// 100,000 hits are shown in one short turn of the window's loop: the rows
// were made one by one, a freeze of seconds.
void SmallDialogsTest::SearchResultOfManyHitsNeverHoldsTheWindow()
{
    QStringList paths;
    // Folder numbers are i/100, so the last hit, 99999, lies in folder999.
    for (int i = 0; i < 100000; ++i)
        paths << QStringLiteral("/tmp/search/folder%1/file%2.txt").arg(i / 100).arg(i);
    FakeList list;
    auto* w = new TFormSearchFileResult(nullptr, list.Target());
    qint64 longest = 0;
    QElapsedTimer turn;
    QTimer beat;
    beat.setInterval(5);
    // The 5 ms beat records the longest gap between its ticks, that is, the longest stretch in
    // which the event loop could not run.
    connect(&beat, &QTimer::timeout, [&] { longest = std::max(longest, turn.restart()); });
    turn.start();
    beat.start();
    // SetLines and show run inside the loop that is being timed, so their cost shows up as a gap
    // between beats.
    QTimer::singleShot(0, [&] {
        w->SetLines(paths);
        w->show();
    });
    QTRY_VERIFY(w->isVisible());
    QTest::qWait(300); // the view's layout and first paint
    beat.stop();
    QCOMPARE(w->ListBoxFiles->model()->rowCount(), 100000);
    QVERIFY2(longest < 500, qPrintable(QStringLiteral("the window stood still %1 ms").arg(longest)));
    // The last of the 100,000 rows can still be reached, and Enter goes to it.
    w->ListBoxFiles->setCurrentIndex(Hit(w, 99999));
    QTest::keyClick(w->ListBoxFiles, Qt::Key_Return);
    QCOMPARE(list.Calls, QStringList{QStringLiteral("goto:/tmp/search/folder999/file99999.txt")});
    w->close();
}

void SmallDialogsTest::SearchResultOfAClosedPaneTouchesNoList()
{
    FakeList list;
    auto* w = new TFormSearchFileResult(nullptr, list.Target());
    w->SetLines({QStringLiteral("/tmp/a/one.txt")});
    w->show();
    delete list.Object; // the pane's tab was closed
    // Both a click and Enter must leave the deleted list alone.
    ClickHit(w, 0);
    QTest::keyClick(w->ListBoxFiles, Qt::Key_Return);
    QVERIFY(list.Calls.isEmpty());
    w->close();
}

// The result window opens centred on the main window, yet whole on the
// screen however near its edge the main window stands.
void SmallDialogsTest::SearchResultOpensCentredAndOnTheScreen_data()
{
    // The default (-600, -500) puts the whole 400x300 owner on the screen. The edge row (-150,
    // -80) leaves only 150x80 of it visible.
    QTest::addColumn<QPoint>("fromCorner"); // the owner's top left, from the screen's bottom right
    QTest::newRow("owner in the middle") << QPoint(-600, -500);
    QTest::newRow("owner at the bottom right edge") << QPoint(-150, -80);
}

void SmallDialogsTest::SearchResultOpensCentredAndOnTheScreen()
{
    QFETCH(QPoint, fromCorner);
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    // bottomRight() plus (1, 1) is the first point past the available area, and fromCorner moves
    // the owner back in from there.
    owner.setGeometry(QRect(avail.bottomRight() + QPoint(1, 1) + fromCorner, QSize(400, 300)));
    FakeList list;
    std::unique_ptr<TFormSearchFileResult> w(new TFormSearchFileResult(&owner, list.Target()));
    // The window is placed in its constructor, since its geometry is read before any show().
    const QRect placed = w->frameGeometry();
    QVERIFY2(avail.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4 off the screen")
                                                    .arg(placed.x()).arg(placed.y()).arg(placed.width())
                                                    .arg(placed.height())));
    // Centring is checked only when the owner fits on the screen; two pixels are allowed for
    // rounding.
    if (avail.contains(owner.frameGeometry()))
        QVERIFY((placed.center() - owner.frameGeometry().center()).manhattanLength() <= 2);
}

void SmallDialogsTest::SearchResultFreesItselfWhenClosed()
{
    FakeList list;
    QPointer<TFormSearchFileResult> w = new TFormSearchFileResult(nullptr, list.Target());
    w->show();
    w->ButtonClose->click();
    // The window is freed after the click returns, through the event loop, so QTRY waits until the
    // QPointer turns null.
    QTRY_VERIFY(w.isNull());
}

void SmallDialogsTest::HashVerifyBoxEnablesTheMemoAndKeepsItsText()
{
    TFormHash dlg;
    QVERIFY(!dlg.MemoVerify->isEnabled());
    // The Base colour of the disabled memo is kept so it can be compared after turning the box on
    // and off again.
    const QColor grey = dlg.MemoVerify->palette().color(QPalette::Base);
    dlg.CheckBoxVerify->click();
    QVERIFY(dlg.MemoVerify->isEnabled());
    QVERIFY(dlg.MemoVerify->palette().color(QPalette::Base) != grey);
    dlg.MemoVerify->setPlainText(QStringLiteral("abc\ndef"));
    dlg.CheckBoxVerify->click();
    QVERIFY(!dlg.MemoVerify->isEnabled());
    QCOMPARE(dlg.MemoVerify->palette().color(QPalette::Base), grey);
    // Turning verification off disables the memo and restores its colour, but leaves its text as
    // it was.
    QCOMPARE(dlg.MemoVerify->toPlainText(), QStringLiteral("abc\ndef"));
}

void SmallDialogsTest::HashTypeIsTheChosenItem()
{
    TFormHash dlg;
    // With no items, and again with the current index at -1, the hash type is an empty string.
    QCOMPARE(dlg.GetHashType(), QString());
    dlg.ComboBoxHashType->addItems({QStringLiteral("MD5"), QStringLiteral("<none>"), QStringLiteral("SHA-256")});
    dlg.ComboBoxHashType->setCurrentIndex(2);
    // The type is the chosen item's text as it stands.
    QCOMPARE(dlg.GetHashType(), QStringLiteral("SHA-256"));
    dlg.ComboBoxHashType->setCurrentIndex(-1);
    QCOMPARE(dlg.GetHashType(), QString());
}

void SmallDialogsTest::ClipboardOptionStartsWithNameOnly()
{
    {
        TFormClipboardOpt dlg;
        QCOMPARE(dlg.RadioGroupOpt->ItemIndex(), 0);
        QCOMPARE(ExecWith(&dlg, [&] {
                     dlg.RadioGroupOpt->Button(2)->click();
                     dlg.ButtonOk->click();
                 }),
                 mr::Ok);
        // The choice made in one dialog stays in it after OK, yet a new dialog starts again at
        // item 0.
        QCOMPARE(dlg.RadioGroupOpt->ItemIndex(), 2);
    }
    TFormClipboardOpt again;
    QCOMPARE(again.RadioGroupOpt->ItemIndex(), 0);
}

void SmallDialogsTest::MakeDirAnswersOkWithTheTypedName()
{
    TFormMakeDir dlg;
    dlg.EditName->setText(QStringLiteral("新しいﾌｫﾙﾀﾞ"));
    QCOMPARE(ExecWith(&dlg, [&] { QTest::keyClick(dlg.EditName, Qt::Key_Return); }), mr::Ok);
    QCOMPARE(dlg.EditName->text(), QStringLiteral("新しいﾌｫﾙﾀﾞ"));
    // The Inherit box starts unchecked.
    QVERIFY(!dlg.CheckBoxInherit->isChecked());

    // The proposed name opens selected: typing replaces it.
    TFormMakeDir typed;
    typed.EditName->setText(QStringLiteral("新しいﾌｫﾙﾀﾞ"));
    QCOMPARE(ExecWith(&typed, [&] {
                 QTest::keyClicks(typed.EditName, QStringLiteral("docs"));
                 QTest::keyClick(typed.EditName, Qt::Key_Return);
             }),
             mr::Ok);
    QCOMPARE(typed.EditName->text(), QStringLiteral("docs"));
}

namespace {

// a/Target.TXT, a/alpha_dir/, a/Alpha.txt, a/beta, b/readme
void MakeTree(const QString& root)
{
    // Two folders, then four empty files created by opening them for writing, as the comment above
    // MakeTree lists.
    QDir(root).mkpath(QStringLiteral("a/alpha_dir"));
    QDir(root).mkpath(QStringLiteral("b"));
    for (const char* name : {"a/Target.TXT", "a/Alpha.txt", "a/beta", "b/readme"}) {
        QFile f(root + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
}

} // namespace

void SmallDialogsTest::ISearchMovesTheCursorOfARealList()
{
    QTemporaryDir dir;
    MakeTree(dir.path());
    kelnor::TFileListView list;
    // The list shows folder "a", and its cursor starts on row 0.
    list.SetPath(dir.path() + QStringLiteral("/a/*"));
    list.SetCursor(0);
    TFormISearch dlg(nullptr, &list, false, true);
    auto cursorName = [&] { return list.GetFileName(list.Cursor()); };

    QTest::keyClicks(dlg.EditFileName, QStringLiteral("al"));
    // With ignore case on, "al" first reaches alpha_dir; once only-files is checked, it skips that
    // folder for Alpha.txt.
    QCOMPARE(cursorName(), QStringLiteral("alpha_dir"));
    dlg.CheckBoxOnlyFile->click();
    QCOMPARE(cursorName(), QStringLiteral("Alpha.txt"));
    // Case counts once ignore case is off: nothing found, the cursor stays.
    dlg.CheckBoxIC->click();
    QCOMPARE(cursorName(), QStringLiteral("Alpha.txt"));
    dlg.EditFileName->setText(QStringLiteral("Ta"));
    QCOMPARE(cursorName(), QStringLiteral("Target.TXT"));
    // "Ta" matches Target.TXT with its case. "zzz" matches nothing, so the cursor stays where it
    // was.
    dlg.EditFileName->setText(QStringLiteral("zzz"));
    QCOMPARE(cursorName(), QStringLiteral("Target.TXT"));
}

void SmallDialogsTest::SearchResultClickSwitchesARealListToTheFilesFolder()
{
    QTemporaryDir dir;
    MakeTree(dir.path());
    kelnor::TFileListView list;
    list.SetPath(dir.path() + QStringLiteral("/b/*"));
    auto* w = new TFormSearchFileResult(nullptr, &list);
    w->SetLines({dir.path() + QStringLiteral("/a/Target.TXT")});
    w->show();
    ClickHit(w, 0);
    // A click on a hit in another folder switches the list to that folder and puts the cursor on
    // the file.
    QCOMPARE(list.GetFolder(), dir.path() + QStringLiteral("/a"));
    QCOMPARE(list.GetFileName(list.Cursor()), QStringLiteral("Target.TXT"));
    w->close();
}

void SmallDialogsTest::SearchResultOutlivesItsRealList()
{
    QTemporaryDir dir;
    MakeTree(dir.path());
    auto* list = new kelnor::TFileListView;
    list->SetPath(dir.path() + QStringLiteral("/b/*"));
    QPointer<TFormSearchFileResult> w = new TFormSearchFileResult(nullptr, list);
    w->SetLines({dir.path() + QStringLiteral("/a/Target.TXT")});
    w->show();
    // After the list is deleted, a click on a hit must leave the result window alive, as the
    // QPointer check shows.
    delete list; // its tab was closed
    ClickHit(w, 0);
    QVERIFY(w);
    w->close();
}

QTEST_MAIN(SmallDialogsTest)
#include "SmallDialogsTest.moc"
