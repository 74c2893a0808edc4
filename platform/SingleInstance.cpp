#include "platform/SingleInstance.h"

#include "platform/NativeName.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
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

namespace {

// The start time of process pid from its /proc entry; empty when it cannot
// be read. The name in parentheses may hold any byte: the fields are
// counted after its last ")".
QByteArray StartTimeOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.read(4096);
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return {};
    // After the name: state (field 3) ... start time (field 22).
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    return fields.size() > 19 ? fields[19] : QByteArray();
}

} // namespace

QByteArray RestartWaitText(qint64 pid)
{
    const QByteArray start = StartTimeOf(pid);
    if (start.isEmpty())
        return {};
    return QByteArray::number(pid) + ':' + start;
}

qint64 RestartingProcess(const QByteArray& text, const QString& programPath)
{
    const QList<QByteArray> parts = text.split(':');
    if (parts.size() != 2 || parts[1].isEmpty())
        return 0;
    bool isNumber = false;
    const qint64 pid = parts[0].toLongLong(&isNumber);
    // No process of ours is 1 (init) or below, nor this one.
    if (!isNumber || pid <= 1 || pid == ::getpid() || StartTimeOf(pid) != parts[1])
        return 0;
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    struct stat running {};
    struct stat program {};
    if (::stat(exe.c_str(), &running) == 0 && ::stat(ToNativeName(programPath).c_str(), &program) == 0
        && running.st_dev == program.st_dev && running.st_ino == program.st_ino)
        return pid;
    // The program file replaced since that process started (an upgrade):
    // it runs the old file, which the system names by the path it had.
    const QString canonical = QFileInfo(programPath).canonicalFilePath();
    char target[4096];
    const ssize_t n = ::readlink(exe.c_str(), target, sizeof target);
    if (canonical.isEmpty() || n <= 0 || n == ssize_t(sizeof target))
        return 0;
    return std::string(target, size_t(n)) == ToNativeName(canonical) + " (deleted)" ? pid : 0;
}

bool SingleInstanceLock::AcquireWhileAlive(qint64 holder, int timeoutMs)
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
    QElapsedTimer timer;
    timer.start();
    bool taken = false;
    for (;;) {
        if (TryAcquire()) {
            taken = true;
            break;
        }
        if (!alive() || timer.elapsed() >= timeoutMs) {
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
