#undef _FORTIFY_SOURCE // the definitions below are the functions themselves
#include "ActBefore.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace actbefore {
namespace {

enum class Call { None, Open, Read };

// At most one act is armed at a time; Call::None never equals a real call kind, so a reset Armed
// matches nothing.
struct Armed {
    Call call = Call::None;
    std::string name; // Open: the last part
    dev_t device = 0; // Read: the file
    ino_t inode = 0;
    std::function<void()> act;
};

std::mutex mutex;
Armed armed;
// anyArmed lets every intercepted call skip the mutex while nothing is armed; done is set only
// after the act returns.
std::atomic<bool> anyArmed{false};
std::atomic<bool> done{false};

bool LastPartIs(const char* path, const std::string& name)
{
    if (path == nullptr)
        return false;
    // Only the text after the last slash is compared: "dir/old" and "old" both match name "old". A
    // null path never matches.
    const char* slash = std::strrchr(path, '/');
    return name == (slash ? slash + 1 : path);
}

// Runs the act armed for call when match says the call is its own.
template <class Match>
void ActIf(Call call, Match match)
{
    if (!anyArmed)
        return;
    std::function<void()> act;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (armed.call != call || !match(armed))
            return;
        // The act is moved out and the state reset before unlocking, so it runs without the lock;
        // its own opens and reads re-enter ActIf, find nothing armed, and neither deadlock nor run
        // it twice.
        act = std::move(armed.act);
        armed = Armed{};
        anyArmed = false;
    }
    act();
    done = true;
}

void Arm(Armed a)
{
    std::lock_guard<std::mutex> lock(mutex);
    armed = std::move(a);
    // Cleared on arming so Done reports only the act armed now.
    done = false;
    anyArmed = true;
}

} // namespace

void BeforeOpening(const std::string& name, std::function<void()> act)
{
    Arm(Armed{.call = Call::Open, .name = name, .act = std::move(act)});
}

void BeforeReading(const std::string& path, std::function<void()> act)
{
    struct stat st {};
    // If the path cannot be stat'ed, nothing new is armed and any act armed earlier stays.
    if (::stat(path.c_str(), &st) != 0)
        return;
    Arm(Armed{.call = Call::Read, .name = {}, .device = st.st_dev, .inode = st.st_ino, .act = std::move(act)});
}

bool Done() { return done; }

void Clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    armed = Armed{};
    anyArmed = false;
}

namespace {

void BeforeOpen(const char* path)
{
    ActIf(Call::Open, [path](const Armed& a) { return LastPartIs(path, a.name); });
}

} // namespace
} // namespace actbefore

extern "C" int openat(int dir, const char* path, int flags, ...)
{
    mode_t mode = 0;
    // The mode is read only when the flags create a file; otherwise va_arg would read an argument
    // the caller never passed.
    if (flags & (O_CREAT | __O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    actbefore::BeforeOpen(path);
    // Goes straight to the kernel; calling the C library's openat could come back into this
    // definition.
    return static_cast<int>(::syscall(SYS_openat, dir, path, flags, mode));
}

extern "C" int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | __O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    // open funnels through openat with AT_FDCWD, so one hook covers both.
    return openat(AT_FDCWD, path, flags, mode);
}

extern "C" DIR* opendir(const char* path)
{
    // RTLD_NEXT finds the definition this one hides, looked up once on the first call.
    static const auto real = reinterpret_cast<DIR* (*)(const char*)>(::dlsym(RTLD_NEXT, "opendir"));
    actbefore::BeforeOpen(path);
    return real(path);
}

extern "C" ssize_t read(int fd, void* buffer, size_t size)
{
    actbefore::ActIf(actbefore::Call::Read, [fd](const actbefore::Armed& a) {
        struct stat st {};
        // Matching by device and inode means a file renamed after arming still matches, while a
        // new file put at the same path does not.
        return ::fstat(fd, &st) == 0 && st.st_dev == a.device && st.st_ino == a.inode;
    });
    return ::syscall(SYS_read, fd, buffer, size);
}
