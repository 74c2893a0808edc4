#pragma once
// What the program entry keeps for the rest of the program: the instance name
// of the single-instance lock (the program path with "\" turned into "/") and
// the command line the program was started with, for restarts and the
// update hand-over. Set once by the program entry on the GUI thread.
#include <QString>
#include <QStringList>

QString InstanceMutexName();
void SetInstanceMutexName(const QString& name);

// The arguments after the program path, unchanged.
QStringList StartupArguments();
void SetStartupArguments(const QStringList& args);
// The same as one text that splits back into them (platform::QuoteArgument
// each), for the updater's restart of the program.
QString StartupCommandLine();
