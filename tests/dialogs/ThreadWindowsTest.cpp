// The operation-thread list, the run-now-or-queue and progress windows and
// the copy-conflict dialog, driven with fake workers.
#include "commands/CopyConflict.h"
#include "commands/OperationQueue.h"
#include "dialogs/DialogQuestions.h"
#include "dialogs/FrameOperationThreads.h"
#include "dialogs/OperationThreadRows.h"
#include "controls/RadioGroup.h"
#include "dialogs/UnitCopyConfrict.h"
#include "dialogs/UnitThreadAdd.h"
#include "dialogs/UnitThreadProgress.h"
#include "foundation/ModalResult.h"
#include "foundation/OperationOptions.h"
#include "tests/commands/FakeWorker.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <functional>

namespace {

// Runs fn on the modal window that exec() opens next. Polls without
// blocking: the window may open inside another event loop.
void OnNextModal(std::function<void(QWidget*)> fn)
{
    // The timer has no parent and is deleted with deleteLater once it has found a modal window.
    // Until then it fires every 10 ms from whichever event loop is running at the time.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        // No modal window is open yet. Returning leaves the timer running, so the next tick looks
        // again.
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        // The timer stops before fn runs. fn may open its own nested event loop, and a timer still
        // running would call fn again for the same window.
        timer->stop();
        timer->deleteLater();
        fn(w);
    });
    timer->start();
}

// Shows the window and waits until it becomes the active window, so key clicks sent afterwards
// reach its focus widget. A failed QVERIFY here returns only from this helper.
void Activate(QWidget* w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Fills only the index, queue depth, thread ID and progress fields. Every other
// OperationThreadInfo field keeps its default.
OperationThreadInfo Info(int index, int depth, std::uint32_t id, const OperationProgress& p)
{
    OperationThreadInfo info;
    info.Index = index;
    info.QueueDepth = depth;
    info.ThreadID = id;
    info.Progress = p;
    return info;
}

// Builds the directory entry that the conflict dialog compares: a name, a size and a last write
// time, and nothing else set.
platform::FindData Entry(const QString& name, std::uint64_t size, FILETIME64 time)
{
    platform::FindData d;
    d.Name = name;
    d.Size = size;
    d.LastWriteTime = time;
    return d;
}

} // namespace

// Each private slot runs as one test. init and cleanup run around every one of them, so no test
// inherits queued workers from another.
class ThreadWindowsTest : public QObject {
    Q_OBJECT

private:
    // Puts a FakeWorker on the operation queue and returns a pointer to it after ownership has
    // moved into RunOperationThread. The tests drive the worker through that pointer.
    FakeWorker* Queue(const QString& name, std::uint32_t behind = 0)
    {
        ScriptedQuestions q;
        // With behind left at 0 the answer is mode 0, and the worker starts at once. With a thread
        // ID the answer is mode 1 with that ID, which chains the worker behind it. In
        // listShowsChains, B behind A and C behind B show WAIT(1) and WAIT(2).
        q.ThreadAdd = [behind] { return ThreadAddAnswer{mr::Ok, behind ? 1 : 0, behind}; };
        auto w = std::make_unique<FakeWorker>(name);
        FakeWorker* raw = w.get();
        RunOperationThread(std::move(w), false);
        return raw;
    }
    // Collects one column's text from the top-level rows in list order, so a whole column can be
    // compared in one QCOMPARE.
    static QStringList Column(QTreeWidget* list, int column)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(column);
        return out;
    }
    // Zero-pads the thread ID to 8 uppercase hex digits, as the ID column shows it. For example,
    // 0xABCD becomes "0000ABCD".
    static QString Hex(const TFileOperationThread* t)
    {
        return QStringLiteral("%1").arg(t->ThreadID(), 8, 16, QLatin1Char('0')).toUpper();
    }

private slots:
    void init() { ResetCommandState(); }
    void cleanup()
    {
        // Fakes still on the queue are released before the command state is reset.
        ReleaseQueuedFakes();
        ResetCommandState();
    }

    // Every row starts the operation at tick 1000 and the current item at tick 2000. In the first
    // row, now = 12000 gives 11 s elapsed and 10 s on the item. Half of the item in 10 s leaves 10
    // s remaining. The percent comes from the item sizes (50/100), not from the 7/9 totals.
    void rowTexts_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<quint32>("now");
        QTest::addColumn<quint64>("itemDone");
        QTest::addColumn<quint64>("itemTotal");
        QTest::addColumn<QStringList>("expected"); // caption, state, elapsed, item elapsed, remaining, progress, percent

        // started at tick 1000, current item since tick 2000
        QTest::newRow("head, item half done after 10 s")
            << 0 << 12000u << quint64(50) << quint64(100)
            << QStringList{"0000ABCD", "処理中", "00:00:11", "00:00:10", "00:00:10", "a.txt(50/100)  [7 / 9]", "50"};
        // The item has run 5 s (7000 − 2000). At that point no remaining time is shown yet, even
        // though half is done.
        QTest::newRow("head, remaining empty within the first 5 s")
            << 0 << 7000u << quint64(50) << quint64(100)
            << QStringList{"0000ABCD", "処理中", "00:00:06", "00:00:05", "", "a.txt(50/100)  [7 / 9]", "50"};
        // The item has run 60 s but 0 bytes are done, so there is no rate to project from and the
        // remaining cell stays empty.
        QTest::newRow("head, nothing of the item done yet")
            << 0 << 62000u << quint64(0) << quint64(100)
            << QStringList{"0000ABCD", "処理中", "00:01:01", "00:01:00", "", "a.txt(0/100)  [7 / 9]", "0"};
        // An item total of 0 drops the "(done/total)" part, leaving only the status text and the
        // overall "[7 / 9]".
        QTest::newRow("head, no current file: short progress text")
            << 0 << 12000u << quint64(0) << quint64(0)
            << QStringList{"0000ABCD", "処理中", "00:00:11", "00:00:10", "", "a.txt  [7 / 9]", "0"};
        // Sizes past 32 bits must survive. 6 of 8 GiB gives 75%, and 10 s for three quarters
        // leaves 10 × 2/6 ≈ 3.3 s, shown as 00:00:03.
        QTest::newRow("head, a file over 4 GiB")
            << 0 << 12000u << quint64(6442450944ULL) << quint64(8589934592ULL)
            << QStringList{"0000ABCD", "処理中", "00:00:11", "00:00:10", "00:00:03",
                           "a.txt(6442450944/8589934592)  [7 / 9]", "75"};
        // A waiting row gets one '-' per step of depth before the '>' in its ID. Its state reads
        // WAIT(depth), and its three time cells stay empty.
        QTest::newRow("one behind the head")
            << 1 << 12000u << quint64(50) << quint64(100)
            << QStringList{"->0000ABCD", "WAIT(1)", "", "", "", "a.txt(50/100)  [7 / 9]", "50"};
        QTest::newRow("two behind the head")
            << 2 << 12000u << quint64(0) << quint64(0)
            << QStringList{"-->0000ABCD", "WAIT(2)", "", "", "", "a.txt  [7 / 9]", "0"};
        // 360000000 ms is exactly 100 h. Elapsed is measured from tick 1000, so it shows
        // 100:00:00. The item began 1 s later, so it shows 99:59:59. Hours are not cut to two
        // digits.
        QTest::newRow("more than 99 hours")
            << 0 << (1000u + 360000000u) << quint64(0) << quint64(0)
            << QStringList{"0000ABCD", "処理中", "100:00:00", "99:59:59", "", "a.txt  [7 / 9]", "0"};
    }
    void rowTexts()
    {
        QFETCH(int, depth);
        QFETCH(quint32, now);
        QFETCH(quint64, itemDone);
        QFETCH(quint64, itemTotal);
        QFETCH(QStringList, expected);
        OperationProgress p;
        p.OperationName = "Copy";
        p.StartTick = 1000;
        p.ItemStartTick = 2000;
        p.StatusText = "a.txt";
        p.ItemDoneSize = itemDone;
        p.ItemTotalSize = itemTotal;
        p.DoneSize = 7;
        p.TotalSize = 9;
        // The current tick is passed in, so each time cell is derived from now minus StartTick or
        // ItemStartTick, with no real clock involved.
        const ThreadRowTexts row = FormatThreadRow(Info(3, depth, 0xABCD, p), now);
        const QStringList got{row.Cells[ColId],          row.Cells[ColState],    row.Cells[ColElapsed],
                              row.Cells[ColItemElapsed], row.Cells[ColRemaining], row.Cells[ColProgress],
                              row.Cells[ColProgPer]};
        QCOMPARE(got, expected);
        // The index, depth and operation cells are plain copies of their inputs, checked outside
        // the table.
        QCOMPARE(row.Cells[ColIndex], QString("3"));
        QCOMPARE(row.Cells[ColQueueDepth], QString::number(depth));
        QCOMPARE(row.Cells[ColOperation], QString("Copy"));
    }

    // The progress is taken from a worker that has never run. Its initial status is what a waiting
    // row shows before any work.
    void waitingThreadShowsItsInitialStatus()
    {
        FakeWorker w("Copy");
        OperationThreadInfo info;
        info.QueueDepth = 1;
        w.GetProgress(info.Progress);
        // Zero sizes give the short form, with only the status text and "[0 / 0]".
        QCOMPARE(FormatThreadRow(info, 5000).Cells[ColProgress], QStringLiteral("処理待ち...  [0 / 0]"));
    }

    // The file name ends up in the cell literally. A "%1" inside it is never replaced by any later
    // argument substitution.
    void percentSignsInAFileNameStayAsTheyAre()
    {
        OperationProgress p;
        p.StatusText = "%1 and %2.txt";
        p.ItemTotalSize = 10;
        QCOMPARE(FormatThreadRow(Info(0, 0, 1, p), 0).Cells[ColProgress],
                 QStringLiteral("%1 and %2.txt(0/10)  [0 / 0]"));
    }

    // Asked for 24 steps, the gradient runs from blue at both ends to almost white at index 11,
    // just before the middle.
    void progressGradientIsLightestInTheMiddle()
    {
        const std::vector<QRgb> g = ProgressGradient(24);
        QCOMPARE(int(g.size()), 24);
        QCOMPARE(g[0], qRgb(21, 174, 255));
        QCOMPARE(g[11], qRgb(252, 255, 255));
        QCOMPARE(g[23], qRgb(0, 153, 255));
    }

    void listShowsChainsWithBoldHeadsAndSums()
    {
        FakeWorker* a = Queue("A");
        FakeWorker* b = Queue("B", a->ThreadID());
        FakeWorker* c = Queue("C", b->ThreadID());
        // 5,000,000,000 is larger than 32 bits, so the sums in the ThreadStatus signal must be
        // carried as 64-bit values.
        a->SetTotalSize(5'000'000'000ULL);
        a->SetDoneSize(3'000'000'000ULL);
        TFrameOperationThreads frame(nullptr, 0);
        QSignalSpy status(&frame, &TFrameOperationThreads::ThreadStatus);
        // One tick is called directly instead of waiting for the timer, so the rows are filled
        // synchronously.
        frame.Timer1Timer();
        QTreeWidget* list = frame.ListViewThreads;
        QCOMPARE(Column(list, ColId), QStringList({Hex(a), "->" + Hex(b), "-->" + Hex(c)}));
        QCOMPARE(Column(list, ColState), QStringList({"処理中", "WAIT(1)", "WAIT(2)"}));
        QCOMPARE(Column(list, ColOperation), QStringList({"A", "B", "C"}));
        // Only the running head of the chain is bold, in its state and operation cells. The
        // waiting rows behind it are not.
        QVERIFY(list->topLevelItem(0)->font(ColState).bold());
        QVERIFY(list->topLevelItem(0)->font(ColOperation).bold());
        QVERIFY(!list->topLevelItem(1)->font(ColState).bold());
        // ThreadStatus carries the done and total sums of the listed work. Here only A has sizes
        // set, so the sums equal A's 3 GB of 5 GB.
        QCOMPARE(status.last().at(0).toULongLong(), 3'000'000'000ULL);
        QCOMPARE(status.last().at(1).toULongLong(), 5'000'000'000ULL);
        // After a refresh TimerTag is 1000 and the timer interval is 1000 ms.
        QCOMPARE(frame.TimerTag, 1000);
        QCOMPARE(frame.Timer1->interval(), 1000);
    }

    void progressCellShowsTheWorkersProgressAsTextAndBar()
    {
        FakeWorker* a = Queue("Copy");
        a->SetStatusText("a.txt", true);
        a->SetTotalSize(300);
        a->SetDoneSize(100);
        // The copy callback is fed 50 of 100 bytes for the current item, with the worker as its
        // context. This gives the item part "(50/100)" and the 50%.
        TFileOperationThread::CopyProgressRoutine(100, 50, 100, 50, 1, 0, -1, -1, a);
        TFrameOperationThreads frame(nullptr, 1);
        frame.resize(900, 200);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.Timer1Timer();
        QTreeWidget* list = frame.ListViewThreads;
        QTreeWidgetItem* row = list->topLevelItem(0);
        QCOMPARE(row->text(ColProgress), QStringLiteral("a.txt(50/100)  [100 / 300]"));
        QCOMPARE(row->text(ColProgPer), QString("50"));

        // The cell is shrunk by 3 px on each side so the sampled pixels stay off its borders and
        // grid lines.
        const QRect cell = list->visualRect(list->model()->index(0, ColProgress)).adjusted(3, 3, -3, -3);
        const QImage image = list->viewport()->grab().toImage();
        const QColor base = list->palette().color(QPalette::Base);
        // The sample line is 3 px above the cell's inner bottom, where the bar is drawn but the
        // centred text is not.
        const int y = cell.bottom() - 3;
        // At 50%, a point 10% into the cell lies inside the bar and a point 90% in lies past it.
        // The bar is blue and the rest of the cell is the plain base colour.
        const QColor inBar = image.pixelColor(cell.left() + cell.width() / 10, y);
        const QColor pastBar = image.pixelColor(cell.left() + cell.width() * 9 / 10, y);
        QCOMPARE(inBar.blue(), 255);
        QVERIFY(inBar != base);
        QCOMPARE(pastBar, base);
    }

    // A queue that empties while the list pumps must be reported once, through OnQueueEmpty, and
    // must leave no rows behind.
    void emptyQueueRaisesQueueEmptyRemovesRowsAndClearsTheSums()
    {
        FakeWorker* a = Queue("A");
        TFrameOperationThreads frame(nullptr, 0);
        QSignalSpy empty(&frame, &TFrameOperationThreads::OnQueueEmpty);
        QSignalSpy status(&frame, &TFrameOperationThreads::ThreadStatus);
        frame.Timer1Timer();
        QCOMPARE(frame.ListViewThreads->topLevelItemCount(), 1);
        QCOMPARE(empty.count(), 0);
        // Setting Release lets the fake worker finish. QTRY_VERIFY then spins the event loop until
        // it has.
        a->Release.Set();
        QTRY_VERIFY(a->IsFinished());
        frame.Timer1Timer(); // mode 0 pumps: the ended thread goes
        QCOMPARE(empty.count(), 1);
        QCOMPARE(frame.ListViewThreads->topLevelItemCount(), 0);
        // With no thread left, the total sum reported through ThreadStatus drops to 0.
        QCOMPARE(status.last().at(1).toULongLong(), 0ULL);
        QCOMPARE(GetOperationThreadCount(), 0);
    }

    // Mode 1 is the list shown inside the add-thread question. Its stop panel is hidden, and its
    // tick does not pump, so a finished worker stays counted and listed.
    void chooserModeHidesStopAndDoesNotPump()
    {
        FakeWorker* a = Queue("A");
        TFrameOperationThreads frame(nullptr, 1);
        frame.show();
        QVERIFY(frame.Panel1->isHidden());
        a->Release.Set();
        QTRY_VERIFY(a->IsFinished());
        frame.Timer1Timer();
        QCOMPARE(GetOperationThreadCount(), 1);
        QCOMPARE(frame.ListViewThreads->topLevelItemCount(), 1);
    }

    // The stop button must reach the thread whose row is selected, even when a pump elsewhere has
    // moved the queue indexes under the list.
    void stopGoesToTheThreadShownEvenAfterThePumpMovedIt()
    {
        FakeWorker* a = Queue("A");
        FakeWorker* b = Queue("B");
        FakeWorker* c = Queue("C");
        TFrameOperationThreads frame(nullptr, 0);
        frame.Timer1Timer();
        // With three rows listed and none selected, Stop is disabled.
        QVERIFY(!frame.ButtonStop->isEnabled());
        frame.ListViewThreads->topLevelItem(1)->setSelected(true); // B, queue index 1
        QVERIFY(frame.ButtonStop->isEnabled());
        // A ends and another pump (the run of a new operation, say) removes
        // it before this list refreshes: C now holds index 1.
        a->Release.Set();
        QTRY_VERIFY(a->IsFinished());
        // The pump runs outside the frame. The list still shows A, B and C while the queue already
        // holds only B and C.
        PumpOperationThreads();
        QCOMPARE(FindOperationThreadIndex(c->ThreadID()), 1);
        // The selection is resolved to a thread at the time of asking. B now sits at index 0, not
        // at the index 1 it was selected at.
        QCOMPARE(frame.GetSelectedThreadIndex(), 0);
        QTest::mouseClick(frame.ButtonStop, Qt::LeftButton);
        QVERIFY(b->IsCancelled());
        QVERIFY(!c->IsCancelled());
    }

    // Stop with no selection cancels nothing. With rows selected, a running thread is cancelled
    // and a waiting one is only marked.
    void stopRequestsEverySelectedRowAndNothingWithoutSelection()
    {
        FakeWorker* a = Queue("A");
        FakeWorker* b = Queue("B", a->ThreadID());
        FakeWorker* c = Queue("C");
        TFrameOperationThreads frame(nullptr, 0);
        frame.Timer1Timer();
        // Three rows are listed and none is selected, so this click must change nothing.
        frame.ButtonStopClick();
        QVERIFY(!a->IsCancelled() && !b->CancelledBeforeStart && !c->IsCancelled());
        frame.ListViewThreads->topLevelItem(0)->setSelected(true);
        frame.ListViewThreads->topLevelItem(1)->setSelected(true);
        frame.ButtonStopClick();
        QVERIFY(a->IsCancelled());
        QVERIFY(b->CancelledBeforeStart); // waiting: dropped by the next pump
        QVERIFY(!c->IsCancelled());
        QTRY_VERIFY(a->IsFinished());
        frame.Timer1Timer();
        // After A has ended and the marked B has been dropped, one pumping refresh leaves only C.
        QCOMPARE(Column(frame.ListViewThreads, ColOperation), QStringList({"C"}));
    }

    // With one job listed the stop button needs no row chosen: a click
    // stops that job. With two, nothing is chosen for the user.
    void stopWithOneJobListedActsOnIt()
    {
        FakeWorker* a = Queue("A");
        TFrameOperationThreads frame(nullptr, 0);
        frame.show();
        // After one refresh with a single row, Stop is enabled although no row is selected.
        frame.Timer1Timer();
        QVERIFY(frame.ButtonStop->isEnabled());
        QTest::mouseClick(frame.ButtonStop, Qt::LeftButton);
        QVERIFY(a->IsCancelled());
        QTRY_VERIFY(a->IsFinished());
        FakeWorker* b = Queue("B");
        FakeWorker* c = Queue("C");
        // With B and C both listed, nothing is selected for the user. Stop is disabled, and
        // calling its handler directly cancels neither worker.
        frame.Timer1Timer();
        QCOMPARE(frame.ListViewThreads->topLevelItemCount(), 2);
        QVERIFY(!frame.ButtonStop->isEnabled());
        frame.ButtonStopClick();
        QVERIFY(!b->IsCancelled() && !c->IsCancelled());
    }

    // After A ends, B moves from row 1 to row 0 on the next refresh, and its selection moves with
    // it.
    void selectionFollowsItsThreadAcrossRefreshes()
    {
        FakeWorker* a = Queue("A");
        Queue("B");
        TFrameOperationThreads frame(nullptr, 0);
        frame.Timer1Timer();
        frame.ListViewThreads->topLevelItem(1)->setSelected(true);
        a->Release.Set();
        QTRY_VERIFY(a->IsFinished());
        frame.Timer1Timer();
        QCOMPARE(frame.ListViewThreads->topLevelItemCount(), 1);
        QVERIFY(frame.ListViewThreads->topLevelItem(0)->isSelected());
    }

    // The add-thread dialog opens in mode 0 with the stop panel hidden. Switching to mode 1
    // selects the first row, index 0, as the thread to queue behind.
    void threadAddQueueChoiceSelectsTheFirstRow()
    {
        Queue("A");
        TFormThreadAdd dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("スレッド追加管理"));
        QCOMPARE(dialog.RadioGroupMode->ItemIndex(), 0);
        QVERIFY(dialog.Frame->Panel1->isHidden());
        // One tick fills the list, so a row exists when mode 1 is chosen.
        dialog.Frame->Timer1Timer();
        dialog.RadioGroupMode->Button(1)->click();
        QCOMPARE(dialog.Frame->GetSelectedThreadIndex(), 0);
    }

    // While the question is up the list is for reading: the 進捗 cell of the
    // chosen row shows the selection like the rest of the row (no white field
    // to type in), and neither a double click nor F2 opens an editor.
    void threadAddListHasNoCellToTypeIn()
    {
        FakeWorker* a = Queue("Copy");
        a->SetStatusText("a.txt", true);
        TFormThreadAdd dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.Frame->Timer1Timer();
        dialog.RadioGroupMode->Button(1)->click();
        QTreeWidget* list = dialog.Frame->ListViewThreads;
        QVERIFY(list->topLevelItem(0)->isSelected());
        const QRect progress = list->visualRect(list->model()->index(0, ColProgress)).adjusted(3, 3, -3, -3);
        // Both a double click on the progress cell and F2 are tried. Neither may create a line
        // edit, and the row may not be flagged editable.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, progress.center());
        QTest::keyClick(list, Qt::Key_F2);
        QVERIFY(list->findChildren<QLineEdit*>().isEmpty());
        QVERIFY(!(list->topLevelItem(0)->flags() & Qt::ItemIsEditable));
        // The viewport is grabbed only after the clicks, so the colours are taken from the list as
        // it stands at that point.
        const QImage image = list->viewport()->grab().toImage();
        // As the row's empty "Cur残時間" cell shows its selection.
        const QColor highlight = image.pixelColor(
            list->visualRect(list->model()->index(0, ColRemaining)).center().x(), progress.center().y());
        // Two colours count as the same when their channel differences add up to less than 12.
        // This lets the rendered pixels vary by a few levels.
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 12;
        };
        // Beside the centred text, inside the cell's margin.
        for (const QPoint at : {QPoint(progress.left() + 4, progress.center().y()),
                                QPoint(progress.right() - 4, progress.center().y())})
            QVERIFY2(near(image.pixelColor(at), highlight), qPrintable(image.pixelColor(at).name()));
    }

    // The real dialogs are installed so RunOperationThread opens the add-thread question modally.
    // The modal callback answers it by picking B, and D must then join A and B at the end of the
    // chain.
    void threadAddAnswerQueuesBehindTheWholeChainOfTheChosenRow()
    {
        FakeWorker* a = Queue("A");
        FakeWorker* b = Queue("B", a->ThreadID());
        DialogQuestions real;
        // SetQuestions returns the questions it replaces, and they are restored once the run has
        // returned.
        UserQuestions* previous = SetQuestions(&real);
        // The callback is registered before the run because the question opens modally inside
        // RunOperationThread. The callback clears the automatic first-row selection and picks B.
        OnNextModal([](QWidget* w) {
            auto* dialog = qobject_cast<TFormThreadAdd*>(w);
            QVERIFY(dialog);
            dialog->Frame->Timer1Timer();
            dialog->RadioGroupMode->Button(1)->click();
            dialog->Frame->ListViewThreads->clearSelection();
            dialog->Frame->ListViewThreads->topLevelItem(1)->setSelected(true); // B
            dialog->ButtonOk->click();
        });
        auto d = std::make_unique<FakeWorker>("D");
        FakeWorker* raw = d.get();
        RunOperationThread(std::move(d), false);
        SetQuestions(previous);
        // Choosing B puts D directly behind B. In the list, D shows at depth 2, as "-->" before
        // its ID.
        QCOMPARE(raw->ChainPrev, b);
        TFrameOperationThreads frame(nullptr, 1);
        frame.Timer1Timer();
        QCOMPARE(frame.ListViewThreads->topLevelItem(2)->text(ColId), "-->" + Hex(raw));
    }

    // The dialog's own list is in chooser mode and does not pump. A second list in mode 0 removes
    // A once A ends. The dialog must see the empty queue and close with Cancel.
    void threadAddClosesItselfWhenTheQueueEmpties()
    {
        FakeWorker* a = Queue("A");
        TFormThreadAdd dialog;
        // TimerTag is 20 on both frames instead of the 1000 they show after a refresh, so the
        // lists tick quickly.
        dialog.Frame->TimerTag = 20;
        // A is released 50 ms after exec starts, while the dialog's event loop is running.
        QTimer::singleShot(50, [a] { a->Release.Set(); });
        // The main window's list pumps meanwhile.
        TFrameOperationThreads mainList(nullptr, 0);
        mainList.TimerTag = 20;
        QCOMPARE(dialog.exec(), mr::Cancel);
        QCOMPARE(GetOperationThreadCount(), 0);
    }

    // Scenario 1 presses Stop mid-work. Scenario 2 presses Stop after the worker has ended but
    // before the 500 ms tick has noticed. Both answer Cancel, and only an end reached on its own
    // answers Ok.
    void progressWindowResults_data()
    {
        QTest::addColumn<int>("scenario");
        QTest::addColumn<int>("expected");
        QTest::newRow("thread ends on its own") << 0 << mr::Ok;
        QTest::newRow("stop pressed while working") << 1 << mr::Cancel;
        QTest::newRow("stop pressed after the end, before the next tick") << 2 << mr::Cancel;
        QTest::newRow("closed from the title bar") << 3 << mr::Cancel;
    }
    void progressWindowResults()
    {
        QFETCH(int, scenario);
        QFETCH(int, expected);
        FakeWorker w("S");
        // The fake is started directly, without the queue, and the window watches only it.
        w.StartNow();
        // The window gets two callbacks: one reads the worker's state, and one stops the worker.
        ThreadProgressWatch watch{[&w] { return GetOperationThreadState(&w); }, [&w] { w.Stop(); }};
        TFormThreadProgress dialog(nullptr, watch);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("処理中..."));
        QCOMPARE(dialog.Timer1->interval(), 500);
        // The scenario runs 100 ms into exec, inside the dialog's event loop.
        QTimer::singleShot(100, [&] {
            switch (scenario) {
            case 0:
                w.Release.Set();
                break;
            case 1:
                dialog.ButtonStop->click();
                QVERIFY(dialog.isVisible()); // stays until the worker has ended
                break;
            case 2:
                w.Release.Set();
                QTRY_VERIFY(w.IsFinished());
                dialog.ButtonStop->click();
                break;
            case 3:
                dialog.close();
                break;
            }
        });
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(dialog.exec(), expected);
        // Every scenario must close the window within 2 s, which is four ticks of 500 ms.
        QVERIFY(timer.elapsed() < 2000);
        // Scenarios 1 and 3 never set Release, so it is set here so the worker is not left
        // waiting.
        w.Release.Set();
    }

    // Each row gives the two sizes and the two times, with the size line, date line and title they
    // should produce. UnknownFileSize and UnknownFileTime mark values that are not known.
    void conflictInfoLines_data()
    {
        QTest::addColumn<quint64>("sourceSize");
        QTest::addColumn<quint64>("destSize");
        QTest::addColumn<quint64>("sourceTime");
        QTest::addColumn<quint64>("destTime");
        QTest::addColumn<QString>("sizeLine");
        QTest::addColumn<QString>("timeLine");
        QTest::addColumn<QString>("title");
        const QString exists = QStringLiteral("同名のファイルが存在します。");
        // Equal values produce "元 = 先" on both lines.
        QTest::newRow("equal") << quint64(3) << quint64(3) << quint64(100) << quint64(100)
                               << QStringLiteral("サイズ:\t元 = 先") << QStringLiteral("日時:\t元 = 先") << exists;
        QTest::newRow("source larger and newer")
            << quint64(5) << quint64(3) << quint64(200) << quint64(100)
            << QStringLiteral("サイズ:\tコピー元が大きい > 先") << QStringLiteral("日時:\tコピー元が新しい > 先") << exists;
        QTest::newRow("destination larger and newer")
            << quint64(3) << quint64(5) << quint64(100) << quint64(200)
            << QStringLiteral("サイズ:\t元 < コピー先が大きい") << QStringLiteral("日時:\t元 < コピー先が新しい") << exists;
        // Equal in the low 32 bits: only the full values tell them apart.
        QTest::newRow("sizes over 4 GiB")
            << quint64(0x100000005ULL) << quint64(0x200000005ULL) << quint64(1) << quint64(1)
            << QStringLiteral("サイズ:\t元 < コピー先が大きい") << QStringLiteral("日時:\t元 = 先") << exists;
        // A remote name the server tells nothing of: no size, no time to
        // compare with, whatever the source holds.
        QTest::newRow("destination unknown")
            << quint64(10) << quint64(UnknownFileSize) << quint64(200) << quint64(UnknownFileTime)
            << QStringLiteral("サイズ:\tコピー先が不明") << QStringLiteral("日時:\tコピー先が不明")
            << QStringLiteral("同名のファイルが存在するか確かめられません。");
        // A source size of 0 is still a known size and is compared as usual. The unknown
        // destination time changes only the date line. Because the destination size is known, the
        // title stays the plain "exists" text.
        QTest::newRow("destination time unknown, source empty")
            << quint64(0) << quint64(27) << quint64(200) << quint64(UnknownFileTime)
            << QStringLiteral("サイズ:\t元 < コピー先が大きい") << QStringLiteral("日時:\tコピー先が不明") << exists;
        // An unknown source turns both lines into "source unknown", but the title does not change
        // for it.
        QTest::newRow("source unknown")
            << quint64(UnknownFileSize) << quint64(3) << quint64(UnknownFileTime) << quint64(100)
            << QStringLiteral("サイズ:\tコピー元が不明") << QStringLiteral("日時:\tコピー元が不明") << exists;
        // The title changes to "cannot tell whether the name exists" in the rows where the
        // destination size is unknown, here and in "destination unknown".
        QTest::newRow("both unknown")
            << quint64(UnknownFileSize) << quint64(UnknownFileSize) << quint64(UnknownFileTime)
            << quint64(UnknownFileTime) << QStringLiteral("サイズ:\t元・先とも不明")
            << QStringLiteral("日時:\t元・先とも不明") << QStringLiteral("同名のファイルが存在するか確かめられません。");
    }
    void conflictInfoLines()
    {
        QFETCH(quint64, sourceSize);
        QFETCH(quint64, destSize);
        QFETCH(quint64, sourceTime);
        QFETCH(quint64, destTime);
        QFETCH(QString, sizeLine);
        QFETCH(QString, timeLine);
        QFETCH(QString, title);
        // The source entry is named a.txt and the destination b.txt, so the first two lines show
        // that each name goes to its own line.
        TFormCopyConfrict dialog(nullptr, Entry("a.txt", sourceSize, sourceTime), Entry("b.txt", destSize, destTime));
        const QStringList lines = dialog.MemoInfo->toPlainText().split('\n');
        QCOMPARE(lines, QStringList({QStringLiteral("コピー元:\ta.txt"), QStringLiteral("コピー先:\tb.txt"), sizeLine,
                                     timeLine}));
        QCOMPARE(dialog.windowTitle(), title);
        // No option is preselected when the dialog is built.
        QCOMPARE(dialog.RadioGroupOption->ItemIndex(), -1);
    }

    void conflictInfoShowsAllLinesWithoutScrolling()
    {
        TFormCopyConfrict dialog(nullptr, Entry("a.txt", 5, 2), Entry("b.txt", 3, 1));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Pending layout events are processed first, so the scroll range reflects the shown size.
        QCoreApplication::processEvents();
        // The date line was cut off below the box and needed the scroll bar.
        QCOMPARE(dialog.MemoInfo->verticalScrollBar()->maximum(), 0);
    }

    // Option 3 is rename, and only it enables the new-name edit. Changing the choice disables the
    // edit but leaves its text as it was.
    void conflictNewNameEditFollowsTheRenameChoice()
    {
        TFormCopyConfrict dialog(nullptr, Entry("a", 1, 1), Entry("a", 1, 1));
        dialog.EditNewFname->setText("a");
        dialog.SetChoice(3);
        QVERIFY(dialog.EditNewFname->isEnabled());
        QCOMPARE(dialog.EditNewFname->text(), QString("a"));
        // Clicking a radio button has the same effect as SetChoice.
        dialog.RadioGroupOption->Button(1)->click();
        QVERIFY(!dialog.EditNewFname->isEnabled());
        dialog.SetChoice(0);
        QVERIFY(!dialog.EditNewFname->isEnabled());
    }

    // Enter, including keypad Enter, answers Yes and Shift+Enter answers YesToAll. This holds from
    // the radio buttons and from inside the new-name edit. Esc cancels.
    void conflictResultsByKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("focusEdit");
        QTest::addColumn<int>("expected");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << false << mr::Yes;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << mr::Yes;
        QTest::newRow("Enter in the new-name edit") << int(Qt::Key_Return) << int(Qt::NoModifier) << true << mr::Yes;
        QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false << mr::YesToAll;
        QTest::newRow("Shift+Enter in the edit") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << true
                                                 << mr::YesToAll;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false << mr::Cancel;
    }
    void conflictResultsByKey()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, focusEdit);
        QFETCH(int, expected);
        TFormCopyConfrict dialog(nullptr, Entry("a", 1, 1), Entry("a", 1, 1));
        dialog.EditNewFname->setText("b");
        dialog.SetChoice(3);
        // A zero-time single shot runs once exec has started its event loop, so the key arrives at
        // the open modal dialog.
        QTimer::singleShot(0, [&] {
            Activate(&dialog);
            QWidget* target = focusEdit ? static_cast<QWidget*>(dialog.EditNewFname) : dialog.RadioGroupOption->Button(3);
            target->setFocus();
            QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        });
        QCOMPARE(dialog.exec(), expected);
        // The key press answers the dialog but does not change the chosen option or the typed
        // name.
        QCOMPARE(dialog.RadioGroupOption->ItemIndex(), 3);
        QCOMPARE(dialog.EditNewFname->text(), QString("b"));
    }

    // Alt+O, Alt+U, Alt+R and Alt+N select options 1, 2, 3 and 0. Selecting an option this way
    // does not answer or close the dialog.
    void conflictChoicesByTheirAltKeys()
    {
        TFormCopyConfrict dialog(nullptr, Entry("a", 1, 1), Entry("a", 1, 1));
        dialog.SetChoice(0);
        Activate(&dialog);
        const std::pair<Qt::Key, int> keys[] = {{Qt::Key_O, 1}, {Qt::Key_U, 2}, {Qt::Key_R, 3}, {Qt::Key_N, 0}};
        for (auto [key, index] : keys) {
            QTest::keyClick(&dialog, key, Qt::AltModifier);
            // QTRY_COMPARE gives the key event loop time to deliver the change before comparing.
            QTRY_COMPARE(dialog.RadioGroupOption->ItemIndex(), index);
        }
        QVERIFY(dialog.isVisible());
    }

    // Shift held during a mouse click on OK still answers Yes. Only Shift+Enter answers YesToAll.
    void conflictOkClickAnswersThisConflictWhateverKeysAreHeld()
    {
        TFormCopyConfrict dialog(nullptr, Entry("a", 1, 1), Entry("a", 1, 1));
        dialog.SetChoice(1);
        QTimer::singleShot(0, [&] { QTest::mouseClick(dialog.ButtonOk, Qt::LeftButton, Qt::ShiftModifier); });
        QCOMPARE(dialog.exec(), mr::Yes);
    }

    // Closing the window without any answer counts as Cancel.
    void conflictClosedFromTheTitleBarIsACancel()
    {
        TFormCopyConfrict dialog(nullptr, Entry("a", 1, 1), Entry("a", 1, 1));
        QTimer::singleShot(0, [&] { dialog.close(); });
        QCOMPARE(dialog.exec(), mr::Cancel);
    }

    // While rename is chosen, names with a path separator, "..", or an empty name keep OK
    // disabled. Both Enter and Shift+Enter are then ignored, and the dialog stays open.
    void conflictRenameRefusesANameThatIsNoPlainName()
    {
        TFormCopyConfrict dialog(nullptr, Entry("a", 1, 1), Entry("a", 1, 1));
        dialog.SetChoice(3);
        QTimer::singleShot(0, [&] {
            Activate(&dialog);
            for (const QString& bad : {QString("../a"), QString("sub/a"), QString(".."), QString()}) {
                dialog.EditNewFname->setText(bad);
                QVERIFY(!dialog.ButtonOk->isEnabled());
                QTest::keyClick(dialog.EditNewFname, Qt::Key_Return);
                QTest::keyClick(dialog.EditNewFname, Qt::Key_Return, Qt::ShiftModifier);
                QVERIFY(dialog.isVisible());
            }
            dialog.EditNewFname->setText("fine.txt");
            // A plain name enables OK, and Enter answers Yes with that name kept in the edit.
            QTest::keyClick(dialog.EditNewFname, Qt::Key_Return);
        });
        QCOMPARE(dialog.exec(), mr::Yes);
        QCOMPARE(dialog.EditNewFname->text(), QString("fine.txt"));
    }

    // A worker waits on the real conflict dialog; the user stops the worker
    // from the thread list meanwhile. The dialog must close by itself and the
    // worker end, instead of the worker waiting for an answer nobody gives.
    void workerWaitingOnTheConflictDialogIsStoppedFromTheThreadList()
    {
        DialogQuestions real;
        UserQuestions* previous = SetQuestions(&real);
        auto asker = std::make_unique<FakeWorker>("Copy");
        FakeWorker* raw = asker.get();
        // The answer is written on the worker thread and read here, so it is atomic and starts at
        // −1 to tell a missing answer apart.
        std::atomic<int> answer{-1};
        // The body runs on the worker's thread. It asks the conflict question through the
        // installed dialogs and then releases itself, so the worker can finish once an answer
        // returns.
        raw->Body = [&answer](FakeWorker& self) {
            answer = self.AskCopyConflict({Entry("a.txt", 5, 2), Entry("a.txt", 3, 1), "a.txt", 0}).Result;
            self.Release.Set();
        };
        TFrameOperationThreads list(nullptr, 0);
        bool dialogSeen = false;
        // When the conflict dialog comes up, the list is refreshed, its single row is selected,
        // and Stop is clicked.
        OnNextModal([&](QWidget* modal) {
            dialogSeen = qobject_cast<TFormCopyConfrict*>(modal) != nullptr;
            list.Timer1Timer();
            list.ListViewThreads->topLevelItem(0)->setSelected(true);
            list.ButtonStop->click();
        });
        RunOperationThread(std::move(asker), false);
        // The worker gets 5 s to finish. It can only finish once the stop has closed the dialog
        // and returned an answer.
        QTRY_VERIFY_WITH_TIMEOUT(raw->IsFinished(), 5000);
        QVERIFY(dialogSeen);
        // The question forced closed by the stop answers Cancel.
        QCOMPARE(answer.load(), mr::Cancel);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        SetQuestions(previous);
    }

    // Two operations meet a conflict at once: the second one's dialog opens
    // only once the first one's is answered, never over it, and each answer
    // reaches its own operation.
    void conflictDialogsOfTwoOperationsComeOneAfterTheOther()
    {
        DialogQuestions real;
        UserQuestions* previous = SetQuestions(&real);
        // Each Asking holds its worker, a flag set just before asking, and the reply. The body
        // captures this, so the object must stay where it is while the worker runs.
        struct Asking {
            FakeWorker Worker;
            std::atomic<bool> Asked{false};
            CopyConflictReply Reply;
            explicit Asking(const QString& name) : Worker(name)
            {
                Worker.Body = [this, name](FakeWorker& self) {
                    Asked = true;
                    Reply = self.AskCopyConflict({Entry(name, 5, 2), Entry(name, 3, 1), name, 0});
                    self.Release.Set();
                };
            }
        } first(QStringLiteral("first.txt")), second(QStringLiteral("second.txt"));
        // Lists the visible conflict dialogs by the text of their new-name edit, which holds the
        // conflicting file name.
        auto shown = [] {
            QStringList names;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<TFormCopyConfrict*>(w); d && d->isVisible())
                    names << d->EditNewFname->text();
            return names;
        };
        QStringList whileFirstOpen;
        QStringList afterFirst;
        OnNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<TFormCopyConfrict*>(modal);
            QVERIFY(dialog);
            // The second worker starts only after the first dialog is up, so its question arrives
            // while the first is still open.
            second.Worker.StartNow();
            // Once the second has asked and its call had time to come in,
            // the first is answered: overwrite, this conflict.
            auto* poll = new QTimer(dialog);
            poll->setInterval(10);
            QObject::connect(poll, &QTimer::timeout, dialog, [&, dialog, poll] {
                if (!second.Asked)
                    return;
                poll->stop();
                // After a further 300 ms, only the first dialog may be visible. The next-modal
                // hook is set before the first dialog is answered, so it catches the second dialog
                // as soon as it opens.
                QTimer::singleShot(300, dialog, [&, dialog] {
                    whileFirstOpen = shown();
                    OnNextModal([&](QWidget* next) {
                        afterFirst = shown();
                        // Escape answers the second dialog with Cancel, which is kept apart from
                        // the first dialog's Yes.
                        QTest::keyClick(next, Qt::Key_Escape);
                    });
                    dialog->SetChoice(ConfrictOverwrite);
                    dialog->ButtonOk->click();
                });
            });
            poll->start();
        });
        first.Worker.StartNow();
        // The test waits up to 10 s for both workers to end, because each one finishes only after
        // its own dialog is answered.
        QTRY_VERIFY_WITH_TIMEOUT(first.Worker.IsFinished() && second.Worker.IsFinished(), 10000);
        QCOMPARE(whileFirstOpen, QStringList{"first.txt"});
        QCOMPARE(afterFirst, QStringList{"second.txt"});
        QCOMPARE(first.Reply.Result, mr::Yes);
        // The first dialog's reply carries both the Yes and the overwrite choice made on it.
        QCOMPARE(first.Reply.ConfrictMode, ConfrictOverwrite);
        QCOMPARE(second.Reply.Result, mr::Cancel);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        SetQuestions(previous);
    }
};

QTEST_MAIN(ThreadWindowsTest)
#include "ThreadWindowsTest.moc"
