#pragma once
// Which names of one folder were written into under their own name, for the
// tests of writers that must name a file only once it is whole: a file made
// elsewhere (without a name, or under a hidden one) and then linked or
// renamed into place is never written under its name; one made at its name
// and filled there is, and a kill half-way would leave it cut. An inotify
// watch on the folder (not below it), read once the writer is done. Plain
// POSIX and Linux, no Qt.
#include <cerrno>
#include <poll.h>
#include <set>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

class NameWrites {
public:
    explicit NameWrites(const std::string& folder)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          watch_(fd_ < 0 ? -1 : ::inotify_add_watch(fd_, folder.c_str(), IN_MODIFY))
    {
    }
    ~NameWrites()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    NameWrites(const NameWrites&) = delete;
    NameWrites& operator=(const NameWrites&) = delete;

    bool Watching() const { return watch_ >= 0; }

    // The names written into (or cut) since the watch began.
    std::set<std::string> Written()
    {
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len > 0 && (e->mask & IN_MODIFY))
                    written_.insert(e->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return written_;
    }

private:
    int fd_;
    int watch_;
    std::set<std::string> written_;
};
