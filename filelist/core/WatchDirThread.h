#pragma once
// Watches the listed local folder and tells its view, by posting the view's
// refresh message (wParam 0 after a change, 1 after a refresh request), that
// it should list again. Bursts are coalesced until the quiet time passes
// without a further signal.
#include "platform/InotifyWatcher.h"

#include <QEvent>
#include <QObject>
#include <atomic>
#include <cstdint>
#include <thread>

namespace kelnor {

class TWatchDirThread {
public:
    // Starts the thread. Throws OsError when inotify or an event cannot be made.
    TWatchDirThread(QObject* window, QEvent::Type message, unsigned quietMs);
    // Stops and joins the thread; returns at once even while a folder keeps changing.
    ~TWatchDirThread();
    TWatchDirThread(const TWatchDirThread&) = delete;
    TWatchDirThread& operator=(const TWatchDirThread&) = delete;

    // Watches the folder part of a listing path ("/dir/*" watches "/dir");
    // an empty path only stops watching. Throws OsError when the folder
    // cannot be watched; nothing is watched then. Never waits for the thread.
    void Watch(const QString& path, bool subtree, std::uint32_t filter);
    // A change notification is armed.
    bool IsWatching() const { return watcher_.IsWatching(); }
    // Asks for one refresh message after the quiet time.
    void RequestRefresh() { refresh_.Set(); }

    // The folder Watch takes from a listing path.
    static QString WatchFolderOf(const QString& path);

private:
    void Execute();
    // Waits until fd has been quiet for the quiet time; false when terminated.
    bool Coalesce(int fd, bool inotify);
    void Post(int wParam);

    std::atomic<QObject*> window_;
    const QEvent::Type message_;
    const unsigned quiet_;
    platform::InotifyWatcher watcher_;
    platform::PollEvent control_;
    platform::PollEvent refresh_;
    std::atomic<bool> terminated_{false};
    std::thread thread_;
};

} // namespace kelnor
