#pragma once
// Starting the program again for a restart. The new process waits for this
// one's single-instance lock while this process lives (bounded), instead of
// giving up at once, so a restart never loses the race against the closing
// instance.
#include <QString>
#include <QStringList>

// False when the program could not be started.
bool StartRestartedInstance(const QString& programPath, const QStringList& args);

// The environment variable that tells a started instance to wait for the
// lock: the process of the instance that started it, by id and start time
// (platform::RestartWaitText), which it waits for while that one lives, up
// to a bounded time. A value that names no live instance of this program
// file other than the new one is no restart: the lock is taken at once or
// not at all.
inline constexpr char kRestartWaitVariable[] = "VESK2_RESTART_WAIT";
