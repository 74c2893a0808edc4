#pragma once
// Starting the program again for a restart. The new process waits for this
// one's single-instance lock instead of giving up at once, so a restart
// never loses the race against the closing instance.
#include <QString>
#include <QStringList>

// False when the program could not be started.
bool StartRestartedInstance(const QString& programPath, const QStringList& args);

// The environment variable that tells a started instance to wait for the lock.
inline constexpr char kRestartWaitVariable[] = "VESK2_RESTART_WAIT";
