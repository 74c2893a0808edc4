#include "platform/SingleInstance.h"

#include "platform/NativeName.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/syscall.h>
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

bool SingleInstanceLock::AcquireWhileAlive(qint64 holder)
{
    // A descriptor of the process itself, taken while it still runs, so a
    // number the system gives to a new process meanwhile is not waited for.
    // Where the system gives none (an old kernel), the number is asked.
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(holder), 0));
    const bool byDescriptor = process >= 0 || errno == ESRCH;
    const auto alive = [&] {
        if (byDescriptor) {
            pollfd p{process, POLLIN, 0};
            return process >= 0 && ::poll(&p, 1, 0) == 0;
        }
        return ::kill(static_cast<pid_t>(holder), 0) == 0 || errno == EPERM;
    };
    bool taken = false;
    for (;;) {
        if (TryAcquire()) {
            taken = true;
            break;
        }
        if (!alive()) {
            // It may have let go just before it ended.
            taken = TryAcquire();
            break;
        }
        QThread::msleep(50);
    }
    if (process >= 0)
        ::close(process);
    return taken;
}

void SingleInstanceLock::Release()
{
    if (!held_)
        return;
    ::flock(fd_, LOCK_UN);
    held_ = false;
}

} // namespace platform
