#include "ftp/FtpNameLock.h"

#include "ftp/FtpEx.h"
#include "ftp/FtpListing.h"

#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

namespace {

// Who let go of a name last, and when.
struct LetGo {
    std::uint64_t At = 0;
    std::uint64_t By = 0;
};

// The names held by every job of the process, and those let go of.
struct HeldNames {
    std::mutex Mutex;
    std::condition_variable Freed;
    std::set<QString> Keys;
    std::uint64_t Clock = 0;
    std::map<QString, LetGo> Released;
    // Released tells nothing before this point: it was emptied then.
    std::uint64_t Floor = 0;
};

// Enough for every name of a large operation; past it the oldest news is
// dropped and a look asks anew.
constexpr std::size_t kReleasesKept = 65536;

HeldNames& Held()
{
    static HeldNames names;
    return names;
}

std::uint64_t NextId()
{
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

} // namespace

QString FtpServerKey(const TFtpEx& server)
{
    const QString where = server.ServerAddress();
    // Never connected: nothing is looked at or stored over it either.
    return where.isEmpty() ? server.Host.toCaseFolded() + u':' + QString::number(server.Port) : where;
}

QString FtpNameKey(const TFtpEx& server, const QString& path)
{
    QStringList parts = path.split(u'/');
    for (QString& part : parts) part = ftplisting::FoldedName(part);
    return FtpServerKey(server) + u'\n' + parts.join(u'/');
}

FtpNameLock::FtpNameLock() : id_(NextId()) {}

void FtpNameLock::Hold(const TFtpEx& server, const QString& path, const std::function<void()>& checkStop)
{
    const QString key = FtpNameKey(server, path);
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

bool FtpNameLock::TryHold(const TFtpEx& server, const QString& path)
{
    const QString key = FtpNameKey(server, path);
    if (key == held_) return true;
    Release();
    HeldNames& names = Held();
    const std::lock_guard lock(names.Mutex);
    if (names.Keys.count(key)) return false;
    names.Keys.insert(key);
    held_ = key;
    return true;
}

void FtpNameLock::TakeOver(FtpNameLock& other)
{
    if (&other == this) return;
    Release();
    held_ = std::move(other.held_);
    other.held_.clear();
}

void FtpNameLock::Release() noexcept
{
    if (held_.isEmpty()) return;
    HeldNames& names = Held();
    {
        const std::lock_guard lock(names.Mutex);
        names.Keys.erase(held_);
        if (names.Released.size() >= kReleasesKept) {
            names.Released.clear();
            names.Floor = names.Clock;
        }
        names.Released[held_] = LetGo{++names.Clock, id_};
    }
    held_.clear();
    names.Freed.notify_all();
}

std::uint64_t FtpNameLock::Now()
{
    HeldNames& names = Held();
    const std::lock_guard lock(names.Mutex);
    return names.Clock;
}

bool FtpNameLock::OthersLetGoSince(std::uint64_t since) const
{
    if (held_.isEmpty()) return false;
    HeldNames& names = Held();
    const std::lock_guard lock(names.Mutex);
    if (since < names.Floor) return true;
    const auto last = names.Released.find(held_);
    return last != names.Released.end() && last->second.At > since && last->second.By != id_;
}
