/*
 * Keeps one nonblocking inotify descriptor and the set of its watch descriptors. The mutex guards
 * that set, so Watch or Stop can run while another thread calls Drain. That thread waits with
 * WaitReadable on Fd() beside a PollEvent's descriptor. Watch removes every watch, then adds the
 * folder and, with subtree, each subfolder present at that moment. Drain counts only events of
 * descriptors still in the set, plus queue overflows.
 */
#include "platform/InotifyWatcher.h"

#include "platform/Exception.h"
#include "platform/NativeName.h"

#include <cerrno>
#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Name bits give create, delete and both moves; size or last write gives modify and
// close-after-write. IN_ONLYDIR makes the add fail when the path is not a folder.
std::uint32_t MaskFromFilter(std::uint32_t filter)
{
    // A folder that goes away or is renamed always ends the watch's meaning,
    // so those are reported whatever the filter says.
    std::uint32_t mask = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME))
        mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    if (filter & FILE_NOTIFY_CHANGE_ATTRIBUTES) mask |= IN_ATTRIB;
    if (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)) mask |= IN_MODIFY | IN_CLOSE_WRITE;
    return mask;
}

// Subfolders, not following symbolic links.
void CollectSubfolders(const std::string& folder, std::vector<std::string>& out)
{
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + (folder.ends_with('/') ? "" : "/") + name;
        struct stat st {};
        // lstat, so a link to a folder is neither watched nor entered.
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            out.push_back(path);
            CollectSubfolders(path, out);
        }
    }
    ::closedir(d);
}

} // namespace

InotifyWatcher::InotifyWatcher()
{
    // Nonblocking, so Drain's read ends with -1 once the queue is empty.
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) ThrowLastOsError(QStringLiteral("inotify"));
}

InotifyWatcher::~InotifyWatcher()
{
    if (fd_ >= 0) ::close(fd_);
}

void InotifyWatcher::Stop()
{
    std::lock_guard lock(mutex_);
    // A removed watch still queues IN_IGNORED; with its descriptor out of the set, nothing more
    // from it is counted.
    for (int wd : wds_) ::inotify_rm_watch(fd_, wd);
    wds_.clear();
}

void InotifyWatcher::Watch(const QString& folder, bool subtree, std::uint32_t filter)
{
    Stop();
    if (folder.isEmpty()) return;
    const std::string native = ToNativeName(folder);
    const std::uint32_t mask = MaskFromFilter(filter);
    // If this add fails, Stop has already left nothing watched.
    const int wd = ::inotify_add_watch(fd_, native.c_str(), mask);
    if (wd < 0) ThrowLastOsError(folder);
    std::lock_guard lock(mutex_);
    wds_.insert(wd);
    if (!subtree) return;
    std::vector<std::string> subs;
    CollectSubfolders(native, subs);
    for (const std::string& s : subs) {
        const int swd = ::inotify_add_watch(fd_, s.c_str(), mask);
        if (swd >= 0) wds_.insert(swd); // a subfolder that vanished meanwhile is no error
    }
}

bool InotifyWatcher::IsWatching() const
{
    std::lock_guard lock(mutex_);
    return !wds_.empty();
}

int InotifyWatcher::Drain()
{
    alignas(inotify_event) char buf[8192];
    int count = 0;
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) break;
        std::lock_guard lock(mutex_);
        for (ssize_t off = 0; off < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
            // An overflow counts as one event, since the events lost cannot be counted.
            if (ev->mask & IN_Q_OVERFLOW) ++count;
            else if (!(ev->mask & IN_IGNORED) && wds_.count(ev->wd)) ++count;
            // Each record is its header plus len bytes of name.
            off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        }
    }
    return count;
}

PollEvent::PollEvent()
{
    // Set adds 1 to the counter; a read returns the counter and resets it to 0, so several Sets
    // before one Consume read as one.
    fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd_ < 0) ThrowLastOsError(QStringLiteral("eventfd"));
}

PollEvent::~PollEvent()
{
    if (fd_ >= 0) ::close(fd_);
}

void PollEvent::Set()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t r = ::write(fd_, &one, sizeof one);
}

bool PollEvent::Consume()
{
    std::uint64_t v = 0;
    return ::read(fd_, &v, sizeof v) == sizeof v && v != 0;
}

int WaitReadable(const int* fds, int count, int timeoutMs)
{
    std::vector<pollfd> p(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) p[static_cast<size_t>(i)] = pollfd{fds[i], POLLIN, 0};
    for (;;) {
        const int r = ::poll(p.data(), p.size(), timeoutMs < 0 ? -1 : timeoutMs);
        if (r < 0) {
            // When poll is interrupted, it waits again with the whole timeout.
            if (errno == EINTR) continue;
            return -2;
        }
        if (r == 0) return -1;
        for (int i = 0; i < count; ++i)
            if (p[static_cast<size_t>(i)].revents & (POLLIN | POLLERR | POLLHUP)) return i;
        // A descriptor reporting only other bits, such as POLLNVAL, is treated as a time-out.
        return -1;
    }
}

} // namespace platform
