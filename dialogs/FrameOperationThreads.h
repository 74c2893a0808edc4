#pragma once
// TFrameOperationThreads: the list of the operation-thread queue, refreshed
// once a second from a snapshot. Mode 0 (the main window's "スレッド" page)
// runs the queue pump on every refresh and shows the stop button; mode 1 (the
// chooser inside the run-now-or-queue dialog) only lists.
//
// Rows are filled by position, but each remembers the thread it shows: the
// selection follows the thread across refreshes, and a stop goes to that
// thread wherever the pump has moved it in the queue. The stop acts on the
// selected rows, or, with none selected, on the one job listed alone.
#include <QWidget>

#include <cstdint>

class QPushButton;
class QTimer;
class QTreeWidget;

// TFrameOperationThreads's modes: the main window's thread tab, which also
// pumps the queue, or the list inside the run-now-or-queue window.
inline constexpr int ThreadFrameTab = 0;
inline constexpr int ThreadFramePicker = 1;

class TFrameOperationThreads : public QWidget {
    Q_OBJECT
public:
    TFrameOperationThreads(QWidget* owner, int mode);

    // Current queue index of the thread in the first selected row that is
    // still queued; -1 when there is none.
    int GetSelectedThreadIndex() const;
    // Identity of that thread, 0 when there is none.
    std::uint32_t GetSelectedThreadId() const;

    QWidget* Panel1;
    QPushButton* ButtonStop;
    QTreeWidget* ListViewThreads;
    QTimer* Timer1;
    int TimerTag = 1000; // the refresh interval in ms

    static constexpr int RowHeight = 24;

signals:
    // A refresh found the queue empty (before the rows were removed).
    void OnQueueEmpty(TFrameOperationThreads* sender);
    // Sums over all rows of the done and total units, after every refresh.
    void ThreadStatus(quint64 done, quint64 total);

public slots:
    void Timer1Timer();
    void ButtonStopClick();

private:
    void ListViewThreadsSelectItem();

    int Mode;
};
