#pragma once
// The texts of one row of the operation-thread list, computed from a queue
// snapshot entry and the current tick, apart from any widget so that the
// table of cases can be checked directly.
#include "commands/OperationQueue.h"

#include <QRgb>
#include <QString>
#include <cstdint>
#include <vector>

// Column order of the list: caption, then the sub-items.
enum ThreadColumn : int {
    ColId = 0,
    ColIndex,      // hidden: queue index of the last refresh
    ColQueueDepth, // hidden: chain position
    ColState,
    ColOperation,
    ColElapsed,
    ColItemElapsed,
    ColRemaining,
    ColProgress,
    ColProgPer, // hidden: whole percent of the current item
    ThreadColumnCount
};

struct ThreadRowTexts {
    QString Cells[ThreadColumnCount];
    std::uint64_t DoneSize = 0;  // added to the status-bar sums
    std::uint64_t TotalSize = 0;
};

// now is the tick count of the refresh.
ThreadRowTexts FormatThreadRow(const OperationThreadInfo& info, std::uint32_t now);

// The progress bars' brush: one pixel wide, height rows, lightest in the
// middle rows.
std::vector<QRgb> ProgressGradient(int height);
