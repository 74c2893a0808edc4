#pragma once
// Starting the program again for a restart. The new process waits for this
// one's single-instance lock as long as this process lives, instead of
// giving up at once, so a restart never loses the race against the closing
// instance, however long its closing takes.
#include <QString>
#include <QStringList>

// False when the program could not be started.
bool StartRestartedInstance(const QString& programPath, const QStringList& args);

// The environment variable that tells a started instance to wait for the
// lock: the process id of the instance that started it, which it waits for
// while that one lives (any other value: up to a fixed time).
inline constexpr char kRestartWaitVariable[] = "VESK2_RESTART_WAIT";
