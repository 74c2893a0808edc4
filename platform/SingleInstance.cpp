#include "platform/SingleInstance.h"

#include "platform/NativeName.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

QString InstanceNameFromProgramPath(const QString& programPath)
{
    QString name = programPath;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name;
}

QString InstanceLockFilePath(const QString& instanceName)
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStringLiteral("/tmp");
    // A hash keeps the name short and free of "/"; the user id keeps users
    // apart in the shared /tmp.
    const QByteArray hash = QCryptographicHash::hash(instanceName.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return folder + QStringLiteral("/vesk2-%1-%2.lock").arg(getuid()).arg(QString::fromLatin1(hash));
}

SingleInstanceLock::SingleInstanceLock(const QString& instanceName)
    : path_(InstanceLockFilePath(instanceName))
{
}

SingleInstanceLock::~SingleInstanceLock()
{
    Release();
    if (fd_ >= 0)
        ::close(fd_);
}

bool SingleInstanceLock::Open()
{
    if (fd_ >= 0)
        return true;
    const std::string native = ToNativeName(path_);
    fd_ = ::open(native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    return fd_ >= 0;
}

bool SingleInstanceLock::TryAcquire()
{
    if (held_)
        return true;
    if (!Open())
        return true;
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return true;
    }
    return false;
}

bool SingleInstanceLock::AcquireWithin(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (TryAcquire())
            return true;
        if (timer.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(50);
    }
}

void SingleInstanceLock::Release()
{
    if (!held_)
        return;
    ::flock(fd_, LOCK_UN);
    held_ = false;
}

} // namespace platform
