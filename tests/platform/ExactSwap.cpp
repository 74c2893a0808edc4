// The hooks stand before the C library's functions of the same names: the
// dynamic linker finds them first, in the program and in every library it
// loads later.
#undef _FORTIFY_SOURCE
#include "ExactSwap.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

enum class Mode { AfterOpen, AroundOpen };
enum State { Idle, Armed, Firing, Done };

std::atomic<int> state{Idle};
std::mutex armMutex; // guards the fields below while Armed
Mode mode = Mode::AfterOpen;
std::string folder, other, trigger;
dev_t device = 0;
ino_t inode = 0;
bool exchanged = false;

bool Exchange()
{
    return ::syscall(SYS_renameat2, AT_FDCWD, folder.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) == 0;
}

// Claims the armed swap of mode m; the caller fires it and calls Finish.
bool Claim(Mode m)
{
    if (state.load() != Armed) return false;
    std::lock_guard lock(armMutex);
    if (mode != m) return false;
    int expected = Armed;
    return state.compare_exchange_strong(expected, Firing);
}

void Finish(bool ok)
{
    exchanged = ok;
    state.store(Done);
}

// Before an open of path from dir: the around swap, when path is its
// trigger. True when swapped, to be put back after the call.
bool Before(int dir, const char* path)
{
    if (state.load() != Armed || path == nullptr || (dir != AT_FDCWD && path[0] != '/')) return false;
    {
        std::lock_guard lock(armMutex);
        if (mode != Mode::AroundOpen || trigger != path) return false;
    }
    if (!Claim(Mode::AroundOpen)) return false;
    if (!Exchange()) {
        Finish(false);
        return false;
    }
    return true;
}

// After an open: puts an around swap back, or fires the after swap when fd
// is the folder watched.
void After(bool swapped, int fd, bool asFolder)
{
    if (swapped) {
        Finish(Exchange());
        return;
    }
    if (fd < 0 || !asFolder || state.load() != Armed) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) return;
    {
        std::lock_guard lock(armMutex);
        if (st.st_dev != device || st.st_ino != inode) return;
    }
    if (Claim(Mode::AfterOpen)) Finish(Exchange());
}

bool Arm(Mode m, const char* path, const char* a, const char* b)
{
    struct stat st {};
    if (::stat(a, &st) != 0) return false;
    std::lock_guard lock(armMutex);
    mode = m;
    folder = a;
    other = b;
    trigger = path ? path : "";
    device = st.st_dev;
    inode = st.st_ino;
    exchanged = false;
    state.store(Armed);
    return true;
}

template <typename F>
F Real(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

mode_t ModeArg(int flags, va_list ap)
{
    return (flags & (O_CREAT | __O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);

// The open call (from dir), with the swap around it or after it.
template <typename Call>
int Hooked(int dir, const char* path, int flags, Call call)
{
    const bool swapped = Before(dir, path);
    const int fd = call();
    const int err = errno;
    After(swapped, fd, (flags & O_DIRECTORY) != 0);
    errno = err;
    return fd;
}

int HookOpenAt(OpenAtFn real, int dir, const char* path, int flags, mode_t m)
{
    return Hooked(dir, path, flags, [&] { return real(dir, path, flags, m); });
}

int HookOpen(OpenFn real, const char* path, int flags, mode_t m)
{
    return Hooked(AT_FDCWD, path, flags, [&] { return real(path, flags, m); });
}

// Armed from the environment when preloaded: after the fields above are
// made, which a constructor function does not wait for.
bool ArmFromEnvironment()
{
    const char* f = std::getenv("VESK2_SWAP_FOLDER");
    const char* w = std::getenv("VESK2_SWAP_WITH");
    if (!f || !w) return false;
    const char* around = std::getenv("VESK2_SWAP_AROUND_OPEN_OF");
    return Arm(around ? Mode::AroundOpen : Mode::AfterOpen, around, f, w);
}
[[maybe_unused]] const bool armedFromEnvironment = ArmFromEnvironment();

} // namespace

namespace exactswap {

bool ArmAfterOpen(const char* folderPath, const char* otherPath)
{
    return Arm(Mode::AfterOpen, nullptr, folderPath, otherPath);
}

bool ArmAroundOpen(const char* path, const char* folderPath, const char* otherPath)
{
    return Arm(Mode::AroundOpen, path, folderPath, otherPath);
}

bool Fired()
{
    return state.load() == Done && exchanged;
}

void Disarm()
{
    int expected = Armed;
    state.compare_exchange_strong(expected, Idle);
}

} // namespace exactswap

extern "C" {

int open(const char* path, int flags, ...)
{
    static const auto real = Real<OpenFn>("open");
    va_list ap;
    va_start(ap, flags);
    const mode_t m = ModeArg(flags, ap);
    va_end(ap);
    return HookOpen(real, path, flags, m);
}

int openat(int dir, const char* path, int flags, ...)
{
    static const auto real = Real<OpenAtFn>("openat");
    va_list ap;
    va_start(ap, flags);
    const mode_t m = ModeArg(flags, ap);
    va_end(ap);
    return HookOpenAt(real, dir, path, flags, m);
}

// The checked forms a fortified build calls.
int __open_2(const char* path, int flags)
{
    static const auto real = Real<OpenFn>("open");
    return HookOpen(real, path, flags, 0);
}

int __openat_2(int dir, const char* path, int flags)
{
    static const auto real = Real<OpenAtFn>("openat");
    return HookOpenAt(real, dir, path, flags, 0);
}

DIR* opendir(const char* path)
{
    static const auto real = Real<DIR* (*)(const char*)>("opendir");
    const bool swapped = Before(AT_FDCWD, path);
    DIR* d = real(path);
    const int err = errno;
    After(swapped, d ? ::dirfd(d) : -1, true);
    errno = err;
    return d;
}

// The 64-bit names are the same functions on a 64-bit system.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
int openat64(int dir, const char* path, int flags, ...) __attribute__((alias("openat")));
int __open64_2(const char* path, int flags) __attribute__((alias("__open_2")));
int __openat64_2(int dir, const char* path, int flags) __attribute__((alias("__openat_2")));

} // extern "C"
