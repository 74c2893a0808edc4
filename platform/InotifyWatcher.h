#pragma once
// Change notification for one folder (optionally its subfolders) over inotify,
// plus the pollable wake-up event a watching thread needs beside it.
// The filter takes the Windows change-notification bits the callers speak:
// 0x01 file name, 0x02 folder name, 0x04 attributes, 0x08 size, 0x10 last write.
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace platform {

enum ChangeFilter : std::uint32_t {
    FILE_NOTIFY_CHANGE_FILE_NAME = 0x01,
    FILE_NOTIFY_CHANGE_DIR_NAME = 0x02,
    FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x04,
    FILE_NOTIFY_CHANGE_SIZE = 0x08,
    FILE_NOTIFY_CHANGE_LAST_WRITE = 0x10,
};

class InotifyWatcher {
public:
    // Throws OsError when inotify cannot be set up.
    InotifyWatcher();
    ~InotifyWatcher();
    InotifyWatcher(const InotifyWatcher&) = delete;
    InotifyWatcher& operator=(const InotifyWatcher&) = delete;

    // Replaces what is watched. An empty folder only stops watching.
    // Throws OsError when the folder cannot be watched; nothing is watched then.
    // Safe to call while another thread waits on Fd() and calls Drain().
    void Watch(const QString& folder, bool subtree, std::uint32_t filter);
    void Stop();
    bool IsWatching() const;

    // Readable when events are pending.
    int Fd() const { return fd_; }
    // Reads what is pending without blocking; returns how many events belong
    // to the current watches (events of a folder given up are not counted).
    int Drain();

private:
    int fd_ = -1;
    mutable std::mutex mutex_;
    std::unordered_set<int> wds_;
};

// A manual wake-up a thread can poll beside file descriptors (eventfd).
class PollEvent {
public:
    // Throws OsError.
    PollEvent();
    ~PollEvent();
    PollEvent(const PollEvent&) = delete;
    PollEvent& operator=(const PollEvent&) = delete;

    void Set();
    // Clears the event; true when it was set.
    bool Consume();
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
};

// Waits until one of fds is readable or timeoutMs passes (negative: for ever).
// Returns the index of the first readable descriptor, -1 on time-out, -2 on
// failure (errno set). An fd of -1 is ignored.
int WaitReadable(const int* fds, int count, int timeoutMs);

} // namespace platform
