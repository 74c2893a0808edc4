#pragma once
// One running instance per program file: an flock()ed lock file named after
// the program's path, in $XDG_RUNTIME_DIR (or /tmp). The lock goes with the
// process, so a crashed instance never blocks the next start.
#include <QString>

namespace platform {

// The instance name of a program file: its path with every "\" turned into
// "/" (nothing else changed). The updater is handed this name.
QString InstanceNameFromProgramPath(const QString& programPath);

// The lock file for an instance name: a file in $XDG_RUNTIME_DIR (or /tmp
// when that is unset or not a folder) whose name is made from the instance
// name, so two program files in different folders get different locks.
QString InstanceLockFilePath(const QString& instanceName);

// The text a restart hands the program it starts: the restarting process's
// id and the time it started ("<pid>:<start>", the start in clock ticks
// after the system's boot, as /proc tells it), so that the new instance
// waits for that very process and no other that takes its number later.
// Empty where the system does not tell the start time.
QByteArray RestartWaitText(qint64 pid);

// The process a restart's text names, while the text proves a restart of
// this program: a live process other than this one, started at the time
// the text says, running the program file programPath (the same file, by
// device and inode), or the one that stood at that path until it was
// replaced since (an upgrade). 0 for any other text or process.
qint64 RestartingProcess(const QByteArray& text, const QString& programPath);

class SingleInstanceLock {
public:
    explicit SingleInstanceLock(const QString& instanceName);
    ~SingleInstanceLock(); // releases the lock
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Takes the lock at once. Returns false when another process holds it.
    // Returns true (and runs unprotected) when the lock file cannot be
    // opened at all: a missing runtime folder must not stop the program.
    bool TryAcquire();
    // Waits up to timeoutMs for the holder to release the lock.
    bool AcquireWithin(int timeoutMs);
    // Waits for the lock while the process holder lives, up to timeoutMs: a
    // restarted instance waits for the one that started it. False once
    // holder has ended and another process holds the lock still, or when
    // the time is up.
    bool AcquireWhileAlive(qint64 holder, int timeoutMs);
    void Release();

private:
    bool Open();
    QString path_;
    int fd_ = -1;
    bool held_ = false;
};

} // namespace platform
