/*
 * Holds the installed logs as atomic pointers, so that installing and reading on different threads
 * needs no lock.
 */
#include "foundation/AppLogs.h"

#include <atomic>

namespace {
std::atomic<TLog*> operationLog{nullptr};
std::atomic<TLog*> resultLog{nullptr};
} // namespace

TLog* OperationLog()
{
    return operationLog.load();
}

TLog* ResultLog()
{
    return resultLog.load();
}

void SetOperationLog(TLog* log)
{
    operationLog.store(log);
}

void SetResultLog(TLog* log)
{
    resultLog.store(log);
}
