#include "mainwindow/RestartInstance.h"

#include <QProcess>
#include <QProcessEnvironment>

bool StartRestartedInstance(const QString& programPath, const QStringList& args)
{
    QProcess process;
    process.setProgram(programPath);
    process.setArguments(args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kRestartWaitVariable), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    return process.startDetached();
}
