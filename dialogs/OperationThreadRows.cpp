/*
 * Turns one queue snapshot entry into the cell texts of a list row, plus the sizes added to the
 * status-bar sums. It also builds the one-pixel colour column used to paint the progress bars.
 * FormatThreadRow reads only the entry and the tick passed in, so a refresh can call it once per
 * entry with the same now.
 */
#include "dialogs/OperationThreadRows.h"

#include "foundation/VersionInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Empty for 0: a waiting thread shows no times.
QString ElapsedText(std::uint32_t ms)
{
    return ms == 0 ? QString() : FormatElapsedTime(ms);
}

QString Hex8(std::uint32_t id)
{
    return QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

ThreadRowTexts FormatThreadRow(const OperationThreadInfo& info, std::uint32_t now)
{
    const OperationProgress& p = info.Progress;
    ThreadRowTexts row;
    QString* c = row.Cells;

    double percent = 0;
    if (p.ItemTotalSize != 0)
        percent = static_cast<double>(p.ItemDoneSize) * 100.0 / static_cast<double>(p.ItemTotalSize);

    std::uint32_t elapsed = 0, itemElapsed = 0, remaining = 0;
    // A depth of 0 or less is the running thread, which gets times and a remaining estimate. A
    // positive depth is a thread waiting in a chain. For example, depth 2 and id 0x1A give
    // "-->0000001A" and "WAIT(2)", and all three times stay 0 and show empty.
    if (info.QueueDepth <= 0) {
        c[ColId] = Hex8(info.ThreadID);
        c[ColState] = QStringLiteral("処理中");
        // Unsigned subtraction, so a tick counter that wrapped between the start and now still
        // gives the right difference.
        elapsed = now - p.StartTick;
        itemElapsed = now - p.ItemStartTick;
        // The remaining time is (100 - percent) * itemElapsed / percent. For example, 25% after
        // 10000 ms gives 75 * 400 = 30000 ms. Without a positive percent and more than 5 s on the
        // item it stays 0 and shows empty.
        if (percent > 0 && itemElapsed > 5000) {
            // A tiny percentage would give more than 32 bits of milliseconds.
            const double ms = std::trunc((100.0 - percent) * (itemElapsed / percent));
            remaining = ms >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())
                            ? std::numeric_limits<std::uint32_t>::max()
                            : static_cast<std::uint32_t>(ms);
        }
    } else {
        c[ColId] = QString(info.QueueDepth, QLatin1Char('-')) + QLatin1Char('>') + Hex8(info.ThreadID);
        c[ColState] = QStringLiteral("WAIT(%1)").arg(info.QueueDepth);
    }
    c[ColIndex] = QString::number(info.Index);
    c[ColQueueDepth] = QString::number(info.QueueDepth);
    c[ColOperation] = p.OperationName;
    c[ColElapsed] = ElapsedText(elapsed);
    c[ColItemElapsed] = ElapsedText(itemElapsed);
    c[ColRemaining] = ElapsedText(remaining);
    // The percent is capped at 100 and truncated, so 99.9 shows "99".
    c[ColProgPer] = QString::number(static_cast<int>(std::trunc(std::min(percent, 100.0))));
    if (p.ItemTotalSize != 0) {
        // One pass: a "%1" in a file name must stay as it is.
        c[ColProgress] = QStringLiteral("%1(%2/%3)  [%4 / %5]")
                             .arg(p.StatusText, QString::number(p.ItemDoneSize), QString::number(p.ItemTotalSize),
                                  QString::number(p.DoneSize), QString::number(p.TotalSize));
    } else {
        c[ColProgress] = QStringLiteral("%1  [%2 / %3]")
                             .arg(p.StatusText, QString::number(p.DoneSize), QString::number(p.TotalSize));
    }
    row.DoneSize = p.DoneSize;
    row.TotalSize = p.TotalSize;
    return row;
}

// Red and green rise by step on each row of the first half and fall in the second half. For height
// 24, half is 12 and step is 21: red goes 21 up to 252, then 231 down to 0, while green is held
// between 153 and 255. Height 1 gives half 0, so step is 0 and the single row is (0,153,255).
std::vector<QRgb> ProgressGradient(int height)
{
    std::vector<QRgb> column;
    const int half = height / 2;
    const int step = half > 0 ? 255 / half : 0;
    int r = 0, g = 153;
    for (int y = 0; y < height; ++y) {
        if (y < half) {
            r += step;
            g += step;
        } else {
            r -= step;
            g -= step;
        }
        column.push_back(qRgb(std::clamp(r, 0, 255), std::clamp(g, 153, 255), 255));
    }
    return column;
}
