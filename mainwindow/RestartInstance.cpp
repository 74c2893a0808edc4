#include "mainwindow/RestartInstance.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

bool StartRestartedInstance(const QString& programPath, const QStringList& args)
{
    QProcess process;
    process.setProgram(programPath);
    process.setArguments(args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kRestartWaitVariable), QString::number(QCoreApplication::applicationPid()));
    process.setProcessEnvironment(env);
    return process.startDetached();
}
