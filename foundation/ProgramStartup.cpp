/*
 * Holds the instance name and the startup arguments in file-level globals set by the program
 * entry. StartupCommandLine rebuilds one text from the arguments, quoting each.
 */
#include "foundation/ProgramStartup.h"

#include "platform/ArgumentList.h"

namespace {
QString g_instanceName;
QStringList g_arguments;
} // namespace

QString InstanceMutexName() { return g_instanceName; }
void SetInstanceMutexName(const QString& name) { g_instanceName = name; }

QStringList StartupArguments() { return g_arguments; }
void SetStartupArguments(const QStringList& args) { g_arguments = args; }

QString StartupCommandLine()
{
    QStringList quoted;
    for (const QString& a : g_arguments) quoted << platform::QuoteArgument(a);
    return quoted.join(u' ');
}
