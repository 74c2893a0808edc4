#pragma once
// The program entry: one instance per program file, the kept command line,
// the application object with its exception guard, the main window and the
// event loop.
#include <QString>
#include <QStringList>

// Runs the program; 1 when another instance of the same program file runs,
// else 0.
int VeskMain(int argc, char** argv);

// Starts the program again with the given arguments for a restart. The new
// process waits for this one's single-instance lock instead of giving up at
// once, so a restart never loses the race against the closing instance.
bool StartRestartedInstance(const QString& programPath, const QStringList& args);

// The environment variable that tells a started instance to wait for the lock.
inline constexpr char kRestartWaitVariable[] = "VESK2_RESTART_WAIT";
