// The go-to-path dialog.
#include "dialogs/UnitLogDisk.h"
#include "foundation/ModalResult.h"
#include "foundation/widgets/SelectDirDlg.h"
#include "tests/foundation/FakeFolderPicker.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Runs act once the dialog is shown; returns exec()'s result. act may leave
// the dialog open: it is then closed with 0 so the test can tell.
int ExecWith(QDialog* dialog, std::function<void()> act)
{
    // The dialog is the context object, so the lambda is dropped if the dialog dies first. The
    // zero delay runs it only after exec() has started its own event loop, with the dialog shown
    // and modal.
    QTimer::singleShot(0, dialog, [dialog, act] {
        act();
        if (dialog->isVisible())
            dialog->done(0);
    });
    // exec() returns the code the dialog was closed with: mr values from its buttons, or the 0
    // given above when act left it open.
    return dialog->exec();
}

} // namespace

// The slots check the go-to-path dialog: parsing site lines, filling the path from its lists,
// keeping track of the picked site, and the buttons that close it.
class PlacePickersTest : public QObject {
    Q_OBJECT
private slots:
    void SiteLinesSplitAtTheirFirstEqualSign();
    void ListsPutTheirLineIntoThePath();
    void LeavingAListClearsItsSelectionButNotThePath();
    void PickedSiteCountsWhileThePathIsItsAddress();
    void FtpButtonClosesWithTheBareScheme();
    void PickedFolderClosesWithFolderStar_data();
    void PickedFolderClosesWithFolderStar();
    void CancelledPickerKeepsTheDialogOpen();
    void ClearHistoryRunsTheActionAndCancels();
    void PathHasRoomBesideTheButtons();
};

void PlacePickersTest::SiteLinesSplitAtTheirFirstEqualSign()
{
    TFormLogDisk dialog(nullptr, {QStringLiteral("home=ftp://me@host/pub"), QStringLiteral("a=b=ftp://x/")},
                        {QStringLiteral("/b"), QStringLiteral("/a")});
    QCOMPARE(dialog.ListViewFtp->topLevelItemCount(), 2);
    QCOMPARE(dialog.ListViewFtp->topLevelItem(0)->text(0), QStringLiteral("home"));
    QCOMPARE(dialog.ListViewFtp->topLevelItem(0)->text(1), QStringLiteral("ftp://me@host/pub"));
    QCOMPARE(dialog.ListViewFtp->topLevelItem(1)->text(0), QStringLiteral("a"));
    QCOMPARE(dialog.ListViewFtp->topLevelItem(1)->text(1), QStringLiteral("b=ftp://x/"));
    QCOMPARE(dialog.ListBoxHistory->count(), 2);
    QCOMPARE(dialog.ListBoxHistory->item(0)->text(), QStringLiteral("/b"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Log Disk"));
}

void PlacePickersTest::ListsPutTheirLineIntoThePath()
{
    TFormLogDisk dialog(nullptr, {QStringLiteral("s=ftp://host/dir")}, {QStringLiteral("/h1"), QStringLiteral("/h2")});
    dialog.show();
    // Item rectangles are valid only once the window is laid out and exposed, and the clicks below
    // aim at their centres.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* ftp = dialog.ListViewFtp;
    QTest::mouseClick(ftp->viewport(), Qt::LeftButton, {}, ftp->visualItemRect(ftp->topLevelItem(0)).center());
    // A click on a site row puts that row's address (column 1) into the path, not its name.
    QCOMPARE(dialog.Path(), QStringLiteral("ftp://host/dir"));
    auto* history = dialog.ListBoxHistory;
    QTest::mouseClick(history->viewport(), Qt::LeftButton, {}, history->visualItemRect(history->item(1)).center());
    // A click on a history row puts the whole line into the path.
    QCOMPARE(dialog.Path(), QStringLiteral("/h2"));
}

void PlacePickersTest::LeavingAListClearsItsSelectionButNotThePath()
{
    TFormLogDisk dialog(nullptr, {QStringLiteral("s=ftp://host/")}, {QStringLiteral("/h1")});
    dialog.show();
    // Focus changes, which clear a list's selection, are delivered only to an active window, so
    // the test waits for activation first.
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* history = dialog.ListBoxHistory;
    history->setFocus();
    QTest::mouseClick(history->viewport(), Qt::LeftButton, {}, history->visualItemRect(history->item(0)).center());
    QCOMPARE(history->selectedItems().size(), 1);
    dialog.ListViewFtp->setFocus();
    // The selection is cleared in answer to the focus moving away, which may arrive through the
    // event loop, so QTRY polls for it.
    QTRY_COMPARE(history->selectedItems().size(), 0);
    // The path keeps the value the cleared list put in it.
    QCOMPARE(dialog.Path(), QStringLiteral("/h1"));
    auto* ftp = dialog.ListViewFtp;
    QTest::mouseClick(ftp->viewport(), Qt::LeftButton, {}, ftp->visualItemRect(ftp->topLevelItem(0)).center());
    QCOMPARE(dialog.Path(), QStringLiteral("ftp://host/"));
    dialog.LabeledEditPath->setFocus();
    // The same rule holds when focus moves from the site list to the path edit.
    QTRY_COMPARE(ftp->selectedItems().size(), 0);
    QCOMPARE(dialog.Path(), QStringLiteral("ftp://host/"));
}

// Two sites may have one address; the row clicked is the site meant, until
// the path is typed over or taken from the history.
void PlacePickersTest::PickedSiteCountsWhileThePathIsItsAddress()
{
    // Both sites have one address, and the history holds that address too, so the path text alone
    // cannot tell which site was meant. -1 means that no site is picked.
    TFormLogDisk dialog(nullptr, {QStringLiteral("first=ftp://me@host/pub"), QStringLiteral("second=ftp://me@host/pub")},
                        {QStringLiteral("ftp://me@host/pub")});
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(dialog.PickedFtpSite(), -1);
    auto* ftp = dialog.ListViewFtp;
    // The list is focused before each click, so the later focus changes away from it are real
    // ones.
    const auto click = [ftp](int row) {
        ftp->setFocus();
        QTest::mouseClick(ftp->viewport(), Qt::LeftButton, {}, ftp->visualItemRect(ftp->topLevelItem(row)).center());
    };
    click(1);
    QCOMPARE(dialog.PickedFtpSite(), 1);
    // Leaving the list clears its selection, not the pick.
    dialog.LabeledEditPath->setFocus();
    QTRY_COMPARE(ftp->selectedItems().size(), 0);
    QCOMPARE(dialog.PickedFtpSite(), 1);
    // Typing makes the path differ from the site's address, which drops the pick to -1.
    QTest::keyClick(dialog.LabeledEditPath, Qt::Key_A);
    QCOMPARE(dialog.PickedFtpSite(), -1);
    // Backspace brings the text back but not the pick, so row 0 has to be clicked again to pick a
    // site.
    QTest::keyClick(dialog.LabeledEditPath, Qt::Key_Backspace);
    click(0);
    QCOMPARE(dialog.PickedFtpSite(), 0);
    auto* history = dialog.ListBoxHistory;
    QTest::mouseClick(history->viewport(), Qt::LeftButton, {}, history->visualItemRect(history->item(0)).center());
    // Taking the same address from the history leaves the path unchanged yet clears the pick,
    // because the row came from the history list.
    QCOMPARE(dialog.Path(), QStringLiteral("ftp://me@host/pub"));
    QCOMPARE(dialog.PickedFtpSite(), -1);
    // Picking row 1 and pressing OK inside exec closes with mr::Ok, and the pick survives the
    // closing.
    QCOMPARE(ExecWith(&dialog, [&] {
                 click(1);
                 dialog.ButtonOk->click();
             }),
             mr::Ok);
    QCOMPARE(dialog.PickedFtpSite(), 1);
}

void PlacePickersTest::FtpButtonClosesWithTheBareScheme()
{
    TFormLogDisk dialog(nullptr, {}, {});
    dialog.LabeledEditPath->setText(QStringLiteral("/somewhere"));
    QCOMPARE(ExecWith(&dialog, [&] { dialog.ButtonFtp->click(); }), mr::Ok);
    QCOMPARE(dialog.Path(), QStringLiteral("ftp://"));
}

void PlacePickersTest::PickedFolderClosesWithFolderStar_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("path");
    QTest::newRow("folder") << "/home/u/Music" << "/home/u/Music/*";
    QTest::newRow("root") << "/" << "/*";
}

void PlacePickersTest::PickedFolderClosesWithFolderStar()
{
    QFETCH(QString, chosen);
    QFETCH(QString, path);
    FakePicker picker;
    picker.Chosen = chosen;
    // For the scope's lifetime the dialog asks the fake picker. Chosen is its answer, and Seen
    // records the title, prompt and start path the dialog passed.
    PickerScope scope(&picker);
    TFormLogDisk dialog(nullptr, {}, {});
    QCOMPARE(ExecWith(&dialog, [&] { dialog.ButtonSelectDir->click(); }), mr::Ok);
    QCOMPARE(dialog.Path(), path);
    QCOMPARE(picker.Seen.Title, QStringLiteral("Log Disk"));
    QCOMPARE(picker.Seen.Comment, QStringLiteral("ドライブまたはディレクトリを選択してください。"));
    // The picker is started with an empty path, even though the dialog has a path edit.
    QVERIFY(picker.Seen.Path.isEmpty());
}

void PlacePickersTest::CancelledPickerKeepsTheDialogOpen()
{
    FakePicker picker;
    // A false Answer stands for the user cancelling the picker.
    picker.Answer = false;
    PickerScope scope(&picker);
    TFormLogDisk dialog(nullptr, {}, {});
    dialog.LabeledEditPath->setText(QStringLiteral("/kept"));
    bool stillOpen = false;
    QCOMPARE(ExecWith(&dialog, [&] {
                 dialog.ButtonSelectDir->click();
                 // Visibility is read inside act, before ExecWith closes the dialog with the 0
                 // expected below.
                 stillOpen = dialog.isVisible();
             }),
             0);
    QVERIFY(stillOpen);
    QCOMPARE(picker.Calls, 1);
    // A cancelled pick leaves the typed path as it was, and the picker was called exactly once.
    QCOMPARE(dialog.Path(), QStringLiteral("/kept"));
}

void PlacePickersTest::ClearHistoryRunsTheActionAndCancels()
{
    QAction clear(QStringLiteral("ヒストリクリア(&C)"));
    clear.setToolTip(QStringLiteral("ヒストリをすべてクリアする"));
    int runs = 0;
    connect(&clear, &QAction::triggered, [&] { ++runs; });
    // The optional fourth argument is the action behind the clear-history button, which copies its
    // text and tooltip.
    TFormLogDisk dialog(nullptr, {}, {QStringLiteral("/h")}, &clear);
    QCOMPARE(dialog.ButtonClearHistory->text(), QStringLiteral("ヒストリクリア(&C)"));
    QCOMPARE(dialog.ButtonClearHistory->toolTip(), QStringLiteral("ヒストリをすべてクリアする"));
    dialog.LabeledEditPath->setText(QStringLiteral("/h"));
    // The button runs the action once and closes with mr::Cancel, so the caller does not go to
    // "/h" even though it is the typed path.
    QCOMPARE(ExecWith(&dialog, [&] { dialog.ButtonClearHistory->click(); }), mr::Cancel);
    QCOMPARE(runs, 1);
}

void PlacePickersTest::PathHasRoomBesideTheButtons()
{
    QAction clear(QStringLiteral("ヒストリクリア(&C)"));
    TFormLogDisk dialog(nullptr, {}, {QStringLiteral("/h1")}, &clear);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QString path = QStringLiteral("/home/user/Documents/");
    // Even with the extra clear button in the row, the path edit must be wider than a typical path
    // measured in the edit's own font.
    QVERIFY2(dialog.LabeledEditPath->width() > dialog.LabeledEditPath->fontMetrics().horizontalAdvance(path),
             qPrintable(QStringLiteral("path edit %1 pixels wide").arg(dialog.LabeledEditPath->width())));
}

QTEST_MAIN(PlacePickersTest)
#include "PlacePickersTest.moc"
