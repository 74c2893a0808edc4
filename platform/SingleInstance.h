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
    // Waits for the lock as long as the process holder lives, however long
    // it takes to close (a question it still asks, a large temporary
    // folder to remove): a restarted instance waits for the one that
    // started it. False once holder has ended and another process holds
    // the lock still.
    bool AcquireWhileAlive(qint64 holder);
    void Release();

private:
    bool Open();
    QString path_;
    int fd_ = -1;
    bool held_ = false;
};

} // namespace platform
