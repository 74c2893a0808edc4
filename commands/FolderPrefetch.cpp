#include "commands/FolderPrefetch.h"

#include "foundation/PathUtil.h"
#include "platform/Exception.h"
#include "platform/FindFile.h"
#include "platform/LookedEntry.h"
#include "platform/OpenFolder.h"
#include "platform/SpreadWork.h"

#include <cerrno>
#include <system_error>

namespace {

// Listings read and not yet taken, at most: the records of a large tree stay
// out of memory while the walk is busy elsewhere.
constexpr size_t kMaxReadAhead = 256;

} // namespace

struct TFolderPrefetch::Listing {
    enum State { Queued, Reading, Done } state = Queued;
    bool opened = false;
    int err = 0; // the open's error, or the read error that ended the names
    platform::LookedEntry looked; // the folder read
    std::vector<platform::FindData> records;
};

TFolderPrefetch::TFolderPrefetch(bool namesAndSizes) : namesAndSizes_(namesAndSizes)
{
    // The walk itself mostly waits for listings, so the helpers are as many
    // as a spread uses.
    const unsigned helpers = platform::SpreadThreads() > 1 ? platform::SpreadThreads() : 0;
    for (unsigned i = 0; i < helpers; ++i) {
        try {
            helpers_.emplace_back([this] { Run(); });
        } catch (const std::system_error&) {
            break; // fewer helpers; Take reads what none has begun
        }
    }
}

TFolderPrefetch::~TFolderPrefetch()
{
    stopping_.store(true);
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    for (std::thread& t : helpers_) t.join();
}

std::shared_ptr<TFolderPrefetch::Listing> TFolderPrefetch::Read(const QString& folder) const
{
    auto listing = std::make_shared<Listing>();
    platform::DirectoryReader reader;
    reader.SetNamesAndSizes(namesAndSizes_);
    // Never through a link as its last part, and known by its device and
    // inode.
    std::unique_ptr<platform::OpenFolder> read;
    try {
        read = std::make_unique<platform::OpenFolder>(folder, false);
    } catch (const OsError& e) {
        listing->err = e.Errno();
        return listing;
    }
    if (!reader.OpenIn(read->Fd(), folder)) {
        listing->err = errno;
        return listing;
    }
    listing->opened = true;
    listing->looked = read->Looked();
    platform::FindData fd;
    while (reader.Next(fd)) {
        listing->records.push_back(std::move(fd));
        if (stopping_.load(std::memory_order_relaxed)) break; // dropped anyway
    }
    listing->err = errno;
    return listing;
}

void TFolderPrefetch::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        cv_.wait(lock, [this] { return stop_ || (!queue_.empty() && readAhead_ < kMaxReadAhead); });
        if (stop_) return;
        const QString folder = std::move(queue_.back());
        queue_.pop_back();
        auto it = listings_.constFind(folder);
        if (it == listings_.cend() || it.value()->state != Listing::Queued) continue;
        std::shared_ptr<Listing> slot = it.value();
        slot->state = Listing::Reading;
        ++readAhead_;
        lock.unlock();
        std::shared_ptr<Listing> read = Read(folder);
        lock.lock();
        slot->opened = read->opened;
        slot->err = read->err;
        slot->looked = read->looked;
        slot->records = std::move(read->records);
        slot->state = Listing::Done;
        cv_.notify_all();
    }
}

std::unique_ptr<platform::DirectoryReader> TFolderPrefetch::Take(const QString& folder,
                                                                 const platform::OpenFolder& held)
{
    std::shared_ptr<Listing> listing;
    {
        std::unique_lock lock(mutex_);
        auto it = listings_.find(folder);
        if (it != listings_.end()) {
            listing = it.value();
            listings_.erase(it);
            if (listing->state == Listing::Queued) {
                listing.reset(); // no helper has begun: read here (its queue entry is skipped)
            } else {
                cv_.wait(lock, [&] { return listing->state == Listing::Done; });
                --readAhead_;
                cv_.notify_all();
            }
        }
    }
    if (!listing) listing = Read(folder);
    if (!listing->opened || !platform::IsSameEntry(held.Looked(), listing->looked)) return nullptr;
    // The subfolders, so that the first is read first: the walk goes into
    // them in this order.
    std::vector<QString> children;
    for (const platform::FindData& fd : listing->records) {
        const bool folderEntry = fd.IsDirectory() && !fd.IsSymLink();
        if (folderEntry && fd.Name != QLatin1String(".") && fd.Name != QLatin1String(".."))
            children.push_back(CombinePath(folder, fd.Name, u'/'));
    }
    if (!children.empty() && !helpers_.empty()) {
        std::lock_guard lock(mutex_);
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (listings_.contains(*it)) continue;
            listings_.insert(*it, std::make_shared<Listing>());
            queue_.push_back(*it);
        }
        cv_.notify_all();
    }
    auto reader = std::make_unique<platform::DirectoryReader>();
    reader->Adopt(std::move(listing->records), listing->err);
    return reader;
}
