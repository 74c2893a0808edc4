#pragma once
// The one lock shared by every file-list view of the process. It serialises
// icon look-ups and guards the entry fields the icon and metadata threads
// write (icon index and style, the executable texts and their done flag).
// The entry arrays themselves are protected by the job hand-over.
#include <mutex>

namespace kelnor {

class ViewsShared {
public:
    static ViewsShared& Instance();

    std::mutex& Lock() { return lock_; }

private:
    ViewsShared() = default;
    std::mutex lock_;
};

inline std::mutex& ViewsLock() { return ViewsShared::Instance().Lock(); }

} // namespace kelnor
