/*
 * Lists the operation threads in a view that a timer refreshes, with a button that stops the
 * chosen ones. On each tick, Timer1Timer first pumps the queue in tab mode. It then takes a
 * snapshot, reuses or adds one row per entry, drops leftover rows, restores the selection by
 * thread ID, and emits the summed done and total sizes. Each row stores its thread ID under
 * ThreadIdRole, so stopping and the selection lookups reach the queue by ID rather than by row.
 * ProgressDelegate paints the progress column as a gradient bar with its text drawn on top.
 */
#include "dialogs/FrameOperationThreads.h"

#include "commands/OperationQueue.h"
#include "dialogs/OperationThreadRows.h"
#include "foundation/AppLogs.h"
#include "foundation/Log.h"
#include "platform/Exception.h"
#include "platform/TickCount.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// Row text is rewritten on every tick; this role holds the thread ID that identifies the row's
// thread.
constexpr int ThreadIdRole = Qt::UserRole + 1;

// The VCL frame of a rectangle whose right and bottom edges lie outside it.
void FrameRect(QPainter& p, int left, int top, int right, int bottom, QColor color)
{
    // A rectangle with no width or height draws nothing. Drawing with width and height reduced by
    // one covers pixels left to right-1 and top to bottom-1, so (0,0,10,5) outlines x 0–9 and y
    // 0–4.
    if (right - left < 1 || bottom - top < 1)
        return;
    p.setPen(color);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
}

// Draws the "進捗" cell: a framed bar of the item's percent under the
// centred progress text. The cell shows its row's selection like every other
// cell: a white field inside a selected row would look like a box to type in,
// and the list is for reading.
class ProgressDelegate : public QStyledItemDelegate {
public:
    // The gradient is built once as an image one pixel wide with one pixel per row of RowHeight.
    // Used as a brush, it repeats across the bar's width.
    explicit ProgressDelegate(QObject* parent) : QStyledItemDelegate(parent)
    {
        const std::vector<QRgb> colors = ProgressGradient(TFrameOperationThreads::RowHeight);
        QImage image(1, static_cast<int>(colors.size()), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            image.setPixel(0, y, colors[static_cast<size_t>(y)]);
        Gradient = image;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() != ColProgress) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The cell's background, its selection included, without the text.
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        plain.text.clear();
        const QWidget* view = option.widget;
        (view ? view->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &plain, painter, view);

        // The bar sits 3 px inside the cell; a cell that small draws only its background.
        const QRect cell = option.rect.adjusted(3, 3, -3, -3);
        if (cell.width() <= 0 || cell.height() <= 0)
            return;
        painter->save();
        painter->setClipRect(cell);
        painter->translate(cell.topLeft());
        const int w = cell.width(), h = cell.height();

        bool ok = false;
        // The percent comes from the hidden ColProgPer text. Text that is not a number counts as
        // 0, which draws only the text. With w 200 and "45", right is 90.
        int percent = index.siblingAtColumn(ColProgPer).data().toString().toInt(&ok);
        if (!ok)
            percent = 0;
        const int right = percent > 0 ? w * percent / 100 : 0;
        if (percent > 0) {
            // Three frames are drawn: grey around the whole cell, blue from x 2 to right, and dark
            // grey from 0 to right-2. With right 90 and h 16, the gradient then fills x 1 to 88
            // and y 1 to 14.
            FrameRect(*painter, 0, 0, w, h, QColor(192, 192, 192));
            FrameRect(*painter, 2, 2, right, h, QColor(0, 0, 255));
            FrameRect(*painter, 0, 0, right - 2, h - 2, QColor(128, 128, 128));
            if (right - 2 > 1 && h - 2 > 1) {
                QBrush brush(Gradient);
                painter->setBrushOrigin(0, 0);
                painter->fillRect(QRect(1, 1, right - 2, h - 2), brush);
            }
        }
        const QString text = index.data().toString();
        painter->setFont(QFont());
        const int textWidth = painter->fontMetrics().horizontalAdvance(text);
        // The text is centred across the cell, and its baseline sits one pixel plus the ascent
        // below the top.
        const QPoint at((w - textWidth) / 2, 1 + painter->fontMetrics().ascent());
        // Over the light bar the text is dark; beside it, in the row's colour.
        const bool selected = option.state & QStyle::State_Selected;
        const QColor beside = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        // The same text is drawn twice, each time clipped to one side of the bar's edge, so a
        // letter that crosses the edge changes colour there. At 0 percent the left part is empty
        // and skipped.
        for (const auto& [part, color] : {std::pair{QRect(0, 0, right, h), option.palette.color(QPalette::Text)},
                                          std::pair{QRect(right, 0, w - right, h), beside}}) {
            if (part.isEmpty())
                continue;
            painter->save();
            painter->setClipRect(part, Qt::IntersectClip);
            painter->setPen(color);
            painter->drawText(at, text);
            painter->restore();
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Every row is RowHeight tall whatever its content, which matches the gradient's height.
        size.setHeight(TFrameOperationThreads::RowHeight);
        return size;
    }

private:
    QImage Gradient;
};

} // namespace

TFrameOperationThreads::TFrameOperationThreads(QWidget* owner, int mode) : QWidget(owner), Mode(mode)
{
    setObjectName(QStringLiteral("FrameOperationThreads"));
    resize(617, 188);

    ListViewThreads = new QTreeWidget(this);
    ListViewThreads->setObjectName(QStringLiteral("ListViewThreads"));
    ListViewThreads->setRootIsDecorated(false);
    ListViewThreads->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListViewThreads->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewThreads->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewThreads->setUniformRowHeights(true);
    ListViewThreads->header()->setSectionsClickable(false);
    ListViewThreads->setItemDelegate(new ProgressDelegate(ListViewThreads));
    ListViewThreads->setColumnCount(ThreadColumnCount);
    ListViewThreads->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("(Index)"), QStringLiteral("(QueueDepth)"),
                                      QStringLiteral("状態"), QStringLiteral("処理内容"), QStringLiteral("経過時間"),
                                      QStringLiteral("Cur経過時間"), QStringLiteral("Cur残時間"), QStringLiteral("進捗"),
                                      QStringLiteral("(ProgPer)")});
    // Three columns are zero-width and hidden. The progress column takes the remaining width by
    // stretching.
    const int widths[ThreadColumnCount] = {70, 0, 0, 80, 90, 70, 10, 70, 0, 0};
    for (int c = 0; c < ThreadColumnCount; ++c)
        ListViewThreads->setColumnWidth(c, widths[c]);
    // Zero-width columns only carry values for the frame itself.
    ListViewThreads->hideColumn(ColIndex);
    ListViewThreads->hideColumn(ColQueueDepth);
    ListViewThreads->hideColumn(ColProgPer);
    ListViewThreads->header()->setStretchLastSection(false);
    ListViewThreads->header()->setSectionResizeMode(ColProgress, QHeaderView::Stretch);
    connect(ListViewThreads, &QTreeWidget::itemSelectionChanged, this,
            &TFrameOperationThreads::ListViewThreadsSelectItem);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedWidth(88);
    ButtonStop = new QPushButton(QStringLiteral("中止"), Panel1);
    ButtonStop->setObjectName(QStringLiteral("ButtonStop"));
    ButtonStop->setEnabled(false);
    connect(ButtonStop, &QPushButton::clicked, this, &TFrameOperationThreads::ButtonStopClick);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->addWidget(ButtonStop);
    panelLayout->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ListViewThreads);
    layout->addWidget(Panel1);
    // Picker mode only hides the stop panel; the timer runs in both modes.
    if (Mode == ThreadFramePicker)
        Panel1->hide();

    // The first refresh comes at once, the later ones every TimerTag ms.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &TFrameOperationThreads::Timer1Timer);
    // An interval of 1 makes the first tick come almost at once; Timer1Timer then switches it to
    // TimerTag.
    Timer1->setInterval(1);
    Timer1->start();
}

void TFrameOperationThreads::Timer1Timer()
{
    Timer1->setInterval(TimerTag);
    const std::uint32_t now = platform::GetTickCount();
    quint64 done = 0, total = 0;

    // The selection is saved by thread ID because rows are reused by position, and a thread can
    // sit on a different row after the snapshot.
    QSet<std::uint32_t> selected;
    for (QTreeWidgetItem* item : ListViewThreads->selectedItems())
        selected.insert(item->data(ColId, ThreadIdRole).toUInt());

    // Updates are turned on again in the second try, after any exception, so the list is not left
    // frozen.
    ListViewThreads->setUpdatesEnabled(false);
    try {
        if (Mode == ThreadFrameTab)
            PumpOperationThreads();
        std::vector<OperationThreadInfo> snapshot;
        ListOperationThreads(snapshot);
        // OnQueueEmpty is emitted on every tick that finds no entries, not just once.
        if (snapshot.empty())
            emit OnQueueEmpty(this);

        QFont bold = ListViewThreads->font();
        bold.setBold(true);
        const QFont plain = ListViewThreads->font();
        for (size_t i = 0; i < snapshot.size(); ++i) {
            const int row = static_cast<int>(i);
            QTreeWidgetItem* item = ListViewThreads->topLevelItem(row);
            if (!item) {
                item = new QTreeWidgetItem(ListViewThreads);
                item->setSizeHint(ColId, QSize(0, RowHeight));
            }
            const ThreadRowTexts texts = FormatThreadRow(snapshot[i], now);
            // An entry with a QueueDepth of 0 or less is shown in bold in every column except the
            // ID and progress columns, which keep their fonts.
            const bool head = snapshot[i].QueueDepth <= 0;
            for (int c = 0; c < ThreadColumnCount; ++c) {
                item->setText(c, texts.Cells[c]);
                if (c != ColId && c != ColProgress)
                    item->setFont(c, head ? bold : plain);
            }
            item->setData(ColId, ThreadIdRole, snapshot[i].ThreadID);
            item->setSelected(selected.contains(snapshot[i].ThreadID));
            done += texts.DoneSize;
            total += texts.TotalSize;
        }
        // Rows beyond the snapshot are removed from the end. takeTopLevelItem detaches each one,
        // so delete frees it.
        while (ListViewThreads->topLevelItemCount() > static_cast<int>(snapshot.size()))
            delete ListViewThreads->takeTopLevelItem(ListViewThreads->topLevelItemCount() - 1);
        // The row count alone can change whether the stop button is enabled, so it is set again
        // after rows were added or removed.
        ListViewThreadsSelectItem();
    } catch (const Exception& e) {
        if (TLog* log = OperationLog())
            log->Info(QStringLiteral("スレッド監視Error:") + e.Message());
    } catch (...) {
        if (TLog* log = OperationLog())
            log->Info(QStringLiteral("スレッド監視Error"));
    }
    try {
        ListViewThreads->setUpdatesEnabled(true);
        ListViewThreads->viewport()->update();
        emit ThreadStatus(done, total);
    } catch (...) {
        // The next tick refreshes again; nothing may leave a timer slot.
    }
}

void TFrameOperationThreads::ButtonStopClick()
{
    // With one job listed and none chosen, the stop is for that job.
    const bool onlyOne = ListViewThreads->selectedItems().isEmpty() && ListViewThreads->topLevelItemCount() == 1;
    // Each thread ID is looked up again because the queue may have changed since the last tick; a
    // thread that is gone gives -1 and is skipped.
    for (int row = 0; row < ListViewThreads->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = ListViewThreads->topLevelItem(row);
        if (!item->isSelected() && !onlyOne)
            continue;
        const int index = FindOperationThreadIndex(item->data(ColId, ThreadIdRole).toUInt());
        if (index >= 0)
            StopOperationThreadAt(index);
    }
}

void TFrameOperationThreads::ListViewThreadsSelectItem()
{
    ButtonStop->setEnabled(!ListViewThreads->selectedItems().isEmpty() || ListViewThreads->topLevelItemCount() == 1);
}

std::uint32_t TFrameOperationThreads::GetSelectedThreadId() const
{
    // Returns the first selected row whose thread is still queued; 0 means there is none.
    for (int row = 0; row < ListViewThreads->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = ListViewThreads->topLevelItem(row);
        if (!item->isSelected())
            continue;
        const std::uint32_t id = item->data(ColId, ThreadIdRole).toUInt();
        if (FindOperationThreadIndex(id) >= 0)
            return id;
    }
    return 0;
}

int TFrameOperationThreads::GetSelectedThreadIndex() const
{
    const std::uint32_t id = GetSelectedThreadId();
    // -1 when no selected thread is found.
    return id ? FindOperationThreadIndex(id) : -1;
}
