/*
 * Starts a detached copy of the program with the caller's arguments and this environment, adding
 * the restart-wait variable made from this process's id, so the new instance waits for this one's
 * lock.
 */
#include "mainwindow/RestartInstance.h"

#include "platform/SingleInstance.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <unistd.h>

bool StartRestartedInstance(const QString& programPath, const QStringList& args)
{
    QProcess process;
    process.setProgram(programPath);
    process.setArguments(args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kRestartWaitVariable), QString::fromLatin1(platform::RestartWaitText(::getpid())));
    process.setProcessEnvironment(env);
    return process.startDetached();
}
