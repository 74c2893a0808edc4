#include "foundation/ProgramStartup.h"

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
    QStringList parts;
    for (const QString& a : g_arguments) {
        if (a.isEmpty() || a.contains(QLatin1Char(' ')) || a.contains(QLatin1Char('\t')))
            parts << QLatin1Char('"') + a + QLatin1Char('"');
        else
            parts << a;
    }
    return parts.join(QLatin1Char(' '));
}
