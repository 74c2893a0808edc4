#pragma once
// Lists the folders of a depth-first walk ahead of it, on a few threads: the
// walk still visits every entry in its own order on its own thread, but finds
// each folder's listing (names, attributes, sizes) already read. For walks
// that only read (folder sizes), where the look-ups are the whole cost and
// the kernel spreads them over cores. A folder is read ahead by its path,
// never through a symbolic link as its last part, but a folder above it may
// have been swapped for a link meanwhile: a listing is handed to the walk
// only when the folder read is the one the walk holds.
#include <QHash>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
class DirectoryReader;
struct FindData;
class OpenFolder;
} // namespace platform

class TFolderPrefetch {
public:
    // namesAndSizes as platform::DirectoryReader::SetNamesAndSizes.
    explicit TFolderPrefetch(bool namesAndSizes);
    // Stops the helpers and waits for them; listings not taken are dropped.
    ~TFolderPrefetch();
    TFolderPrefetch(const TFolderPrefetch&) = delete;
    TFolderPrefetch& operator=(const TFolderPrefetch&) = delete;

    // The listing of folder (waiting for a helper that is reading it, or
    // reading it here when no helper has begun), as a reader that hands the
    // entries out, when the folder read is held (same device and inode); its
    // subfolders are then queued to be read next, the first one first. Null
    // when the folder read is another one, or could not be read: the walk
    // lists the folder it holds itself.
    std::unique_ptr<platform::DirectoryReader> Take(const QString& folder, const platform::OpenFolder& held);

private:
    struct Listing;
    std::shared_ptr<Listing> Read(const QString& folder) const;
    void Run();

    const bool namesAndSizes_;
    std::mutex mutex_;
    std::condition_variable cv_;
    // Folders to read, the next one at the back; and every folder queued,
    // being read or read and not yet taken.
    std::vector<QString> queue_;
    QHash<QString, std::shared_ptr<Listing>> listings_;
    size_t readAhead_ = 0; // read and not yet taken
    bool stop_ = false;
    std::atomic<bool> stopping_{false}; // breaks off a helper's read
    std::vector<std::thread> helpers_;
};
