#include "ftp/FtpNameLock.h"

#include "ftp/FtpEx.h"
#include "ftp/FtpListing.h"

#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

namespace {

// The names held by every job of the process.
struct HeldNames {
    std::mutex Mutex;
    std::condition_variable Freed;
    std::set<QString> Keys;
};

HeldNames& Held()
{
    static HeldNames names;
    return names;
}

// Each part of the path as a server that folds names takes it.
QString KeyOf(const TFtpEx& server, const QString& path)
{
    QStringList parts = path.split(u'/');
    for (QString& part : parts) part = ftplisting::FoldedName(part);
    return server.Host.toCaseFolded() + u':' + QString::number(server.Port) + u'\n' + parts.join(u'/');
}

} // namespace

void FtpNameLock::Hold(const TFtpEx& server, const QString& path, const std::function<void()>& checkStop)
{
    const QString key = KeyOf(server, path);
    if (key == held_) return;
    Release();
    HeldNames& names = Held();
    for (;;) {
        {
            std::unique_lock lock(names.Mutex);
            if (names.Freed.wait_for(lock, std::chrono::milliseconds(100), [&] { return !names.Keys.count(key); })) {
                names.Keys.insert(key);
                held_ = key;
                return;
            }
        }
        if (checkStop) checkStop();
    }
}

void FtpNameLock::Release() noexcept
{
    if (held_.isEmpty()) return;
    HeldNames& names = Held();
    {
        const std::lock_guard lock(names.Mutex);
        names.Keys.erase(held_);
    }
    held_.clear();
    names.Freed.notify_all();
}
