#include "filelist/core/WatchDirThread.h"

#include "foundation/AppEvents.h"

#include <QCoreApplication>
#include <chrono>

namespace kelnor {

TWatchDirThread::TWatchDirThread(QObject* window, QEvent::Type message, unsigned quietMs)
    : window_(window), message_(message), quiet_(quietMs)
{
    thread_ = std::thread([this] { Execute(); });
}

TWatchDirThread::~TWatchDirThread()
{
    terminated_ = true;
    control_.Set();
    if (thread_.joinable()) thread_.join();
}

QString TWatchDirThread::WatchFolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return path;
    if (slash == 0) return QStringLiteral("/");
    return path.left(slash);
}

void TWatchDirThread::Watch(const QString& path, bool subtree, std::uint32_t filter)
{
    // The inotify descriptor stays in the thread's wait set for its whole
    // life, so changing the watch needs no hand-over: events of a folder
    // given up are simply not counted.
    if (path.isEmpty()) {
        watcher_.Stop();
        return;
    }
    watcher_.Watch(WatchFolderOf(path), subtree, filter);
}

void TWatchDirThread::Post(int wParam)
{
    if (QObject* w = window_.load())
        QCoreApplication::postEvent(w, new appevent::AppEvent(message_, static_cast<quintptr>(wParam), 0));
}

bool TWatchDirThread::Coalesce(int fd, bool inotify)
{
    // The control event stays in the set, so that stopping the thread never
    // waits for a folder that keeps changing to fall quiet.
    const int fds[2] = {control_.Fd(), fd};
    for (;;) {
        const int r = platform::WaitReadable(fds, 2, static_cast<int>(quiet_));
        if (terminated_) return false;
        if (r == -1) return true;
        if (r == 0) {
            control_.Consume();
            continue;
        }
        if (r == 1) {
            if (inotify) watcher_.Drain();
            else refresh_.Consume();
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(quiet_));
        return true;
    }
}

void TWatchDirThread::Execute()
{
    const int fds[3] = {control_.Fd(), refresh_.Fd(), watcher_.Fd()};
    while (!terminated_) {
        const int r = platform::WaitReadable(fds, 3, -1);
        if (terminated_) break;
        switch (r) {
        case 0:
            control_.Consume();
            break;
        case 1:
            refresh_.Consume();
            if (!Coalesce(refresh_.Fd(), false)) return;
            Post(1);
            break;
        case 2:
            if (watcher_.Drain() == 0) break;
            if (!Coalesce(watcher_.Fd(), true)) return;
            Post(0);
            break;
        default:
            // A failed wait: do not spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(quiet_));
            break;
        }
    }
}

} // namespace kelnor
