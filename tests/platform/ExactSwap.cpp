// The hooks stand before the C library's functions of the same names: the
// dynamic linker finds them first, in the program and in every library it
// loads later.
#undef _FORTIFY_SOURCE
#include "ExactSwap.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace {

// The call a moment comes at.
enum class Moment {
    AfterFolderOpen, // an open as a folder that yields the folder (device, inode)
    AroundOpen,      // before and after an open of exactly text
    OpenNamed,       // before an open whose last part is text
    Create,          // before an exclusive create of exactly text
    CreateOrRename,  // the same, or before a rename or link onto exactly text
    Read,            // before a read from the file (device, inode)
    AfterMade,       // after a mkdir that made exactly text
    AfterMadeIn,     // after a mkdir that made an entry directly in text
    FirstBelow,      // before a call that acts inside text or below it
    AfterLook,       // after a look that reports the entry (device, inode)
};
enum State { Idle, Armed, Firing, Done };

struct Arming {
    Moment moment = Moment::OpenNamed;
    std::string text;
    dev_t device = 0;
    ino_t inode = 0;
    std::function<bool()> act;   // true when it succeeded
    std::function<bool()> after; // AroundOpen: right after the call
};

std::atomic<int> state{Idle};
std::mutex armMutex; // guards armed while Armed
Arming armed;
bool succeeded = false;

// A moment claimed by the calling thread: it runs act, makes its call, runs
// after and finishes.
struct Claimed {
    bool claimed = false;
    std::function<bool()> act, after;
};

// Set while a thread matches a call against the armed moment: the looks a
// matcher makes itself are no moment.
thread_local bool matching = false;

template <typename Match>
Claimed Claim(Match match)
{
    if (state.load() != Armed || matching) return {};
    std::lock_guard lock(armMutex);
    matching = true;
    const bool matched = match(armed);
    matching = false;
    if (!matched) return {};
    int expected = Armed;
    if (!state.compare_exchange_strong(expected, Firing)) return {};
    return Claimed{true, std::move(armed.act), std::move(armed.after)};
}

void Finish(bool ok)
{
    succeeded = ok;
    int expected = Firing;
    state.compare_exchange_strong(expected, Done);
}

void Arm(Arming a)
{
    std::lock_guard lock(armMutex);
    armed = std::move(a);
    succeeded = false;
    state.store(Armed);
}

bool LastPartIs(const char* path, const std::string& name)
{
    const char* slash = std::strrchr(path, '/');
    return name == (slash ? slash + 1 : path);
}

// The path a call names: path itself where it is absolute or named from
// the working folder, else the path the open folder dir has now joined with
// it ("." is the folder itself).
std::string Resolved(int dir, const char* path)
{
    if (dir == AT_FDCWD || path[0] == '/') return path;
    char proc[40];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", dir);
    char buf[4096];
    const ssize_t n = ::readlink(proc, buf, sizeof buf - 1);
    if (n <= 0) return path;
    std::string folder(buf, static_cast<size_t>(n));
    if (std::strcmp(path, ".") == 0) return folder;
    return folder == "/" ? "/" + std::string(path) : folder + "/" + path;
}

// Whether the path a call names from dir is the path text.
bool IsPath(int dir, const char* path, const std::string& text)
{
    return text == Resolved(dir, path);
}

// Whether the entry a call names from dir lies inside the folder text or
// below it; an unnamed file (O_TMPFILE) lies in the folder named.
bool IsBelow(int dir, const char* path, bool inNamed, const std::string& text)
{
    std::string p = Resolved(dir, path);
    if (!inNamed) {
        const size_t slash = p.find_last_of('/');
        if (slash == std::string::npos) return false;
        p.resize(slash == 0 ? 1 : slash);
    }
    return p == text || (p.size() > text.size() && p.compare(0, text.size(), text) == 0 && p[text.size()] == '/');
}

// text as the system names it: its folder with every link resolved, as
// /proc/self/fd names an open folder.
std::string Canonical(const char* text)
{
    const std::string t = text;
    const size_t slash = t.find_last_of('/');
    if (slash == std::string::npos) return t;
    const std::string folder = slash == 0 ? "/" : t.substr(0, slash);
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real) return t;
    std::string out = real;
    std::free(real);
    return (out == "/" ? "" : out) + t.substr(slash);
}

bool SameFile(int fd, const Arming& a)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_dev == a.device && st.st_ino == a.inode;
}

// The moment before an open of path from dir with flags.
Claimed ClaimBeforeOpen(int dir, const char* path, int flags)
{
    if (state.load() != Armed || path == nullptr) return {};
    return Claim([&](const Arming& a) {
        switch (a.moment) {
        case Moment::OpenNamed: return LastPartIs(path, a.text);
        case Moment::AroundOpen: return IsPath(dir, path, a.text);
        case Moment::Create:
        case Moment::CreateOrRename: return (flags & O_CREAT) && (flags & O_EXCL) && IsPath(dir, path, a.text);
        case Moment::FirstBelow: return IsBelow(dir, path, (flags & __O_TMPFILE) == __O_TMPFILE, a.text);
        default: return false;
        }
    });
}

// The moment before a call that makes or names an entry at path from dir.
Claimed ClaimBeforeMaking(int dir, const char* path)
{
    if (state.load() != Armed || path == nullptr) return {};
    return Claim([&](const Arming& a) { return a.moment == Moment::FirstBelow && IsBelow(dir, path, false, a.text); });
}

// The folder made last, for an after-made-in swap's act.
std::string madeLast;

// After a mkdir of path from dir that succeeded: the after-made swaps.
void AfterMaking(int dir, const char* path)
{
    if (state.load() != Armed || path == nullptr) return;
    const std::string made = Resolved(dir, path);
    Claimed c = Claim([&](const Arming& a) {
        if (a.moment == Moment::AfterMade) return made == a.text;
        const size_t slash = made.find_last_of('/');
        return a.moment == Moment::AfterMadeIn && slash != std::string::npos
               && made.substr(0, slash == 0 ? 1 : slash) == a.text;
    });
    if (!c.claimed) return;
    madeLast = made;
    Finish(c.act());
}


// Makes call with the moment c (when claimed) around it: its act before,
// its after (only when the act succeeded) after, errno as the call left it.
template <typename Call>
auto Around(const Claimed& c, Call call)
{
    const bool ok = !c.claimed || c.act();
    const auto result = call();
    const int err = errno;
    if (c.claimed) Finish(ok && (!c.after || c.after()));
    errno = err;
    return result;
}

// After an open as a folder that gave fd: the after-open swap of that folder.
void AfterFolderOpen(int fd)
{
    if (fd < 0 || state.load() != Armed) return;
    Claimed c = Claim([fd](const Arming& a) {
        struct stat st {};
        return a.moment == Moment::AfterFolderOpen && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)
               && st.st_dev == a.device && st.st_ino == a.inode;
    });
    if (c.claimed) Finish(c.act());
}

template <typename Call>
int HookedOpen(int dir, const char* path, int flags, Call call)
{
    const Claimed c = ClaimBeforeOpen(dir, path, flags);
    const int fd = Around(c, call);
    if (!c.claimed && (flags & O_DIRECTORY)) {
        const int err = errno;
        AfterFolderOpen(fd);
        errno = err;
    }
    return fd;
}

// Before a rename or link onto newPath from newDir.
template <typename Call>
int HookedRename(int newDir, const char* newPath, Call call)
{
    Claimed c;
    if (state.load() == Armed && newPath != nullptr)
        c = Claim([&](const Arming& a) {
            return (a.moment == Moment::CreateOrRename && IsPath(newDir, newPath, a.text))
                   || (a.moment == Moment::FirstBelow && IsBelow(newDir, newPath, false, a.text));
        });
    return Around(c, call);
}

// A mkdir of path from dir, with the moments around it.
template <typename Call>
int HookedMkdir(int dir, const char* path, Call call)
{
    const Claimed c = ClaimBeforeMaking(dir, path);
    const int result = Around(c, call);
    if (!c.claimed && result == 0) {
        const int err = errno;
        AfterMaking(dir, path);
        errno = err;
    }
    return result;
}

// After a look that reported st (when it succeeded): the after-look act.
template <typename Stat>
int AfterLook(int result, const Stat* st)
{
    if (result != 0 || st == nullptr || state.load() != Armed) return result;
    const int err = errno;
    Claimed c = Claim([st](const Arming& a) {
        return a.moment == Moment::AfterLook && st->st_dev == a.device && st->st_ino == a.inode;
    });
    if (c.claimed) Finish(c.act());
    errno = err;
    return result;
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

int HookOpenAt(OpenAtFn real, int dir, const char* path, int flags, mode_t m)
{
    return HookedOpen(dir, path, flags, [&] { return real(dir, path, flags, m); });
}

int HookOpen(OpenFn real, const char* path, int flags, mode_t m)
{
    return HookedOpen(AT_FDCWD, path, flags, [&] { return real(path, flags, m); });
}

// A read from fd by call, with the moment before it.
template <typename Call>
ssize_t HookedRead(int fd, Call call)
{
    Claimed c;
    if (state.load() == Armed)
        c = Claim([fd](const Arming& a) { return a.moment == Moment::Read && SameFile(fd, a); });
    return Around(c, call);
}

ssize_t HookRead(int fd, void* buffer, size_t size)
{
    // By the system call: nothing to look up before the first read.
    return HookedRead(fd, [&] { return static_cast<ssize_t>(::syscall(SYS_read, fd, buffer, size)); });
}

bool Exchange(const std::string& a, const std::string& b)
{
    return ::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

bool ArmSwap(Moment m, const char* path, const char* folder, const char* other)
{
    struct stat st {};
    // A folder made later is known by its path alone.
    if (m != Moment::AfterMade && ::stat(folder, &st) != 0) return false;
    auto exchange = [a = std::string(folder), b = std::string(other)] { return Exchange(a, b); };
    Arm(Arming{.moment = m,
               .text = path ? Canonical(path) : "",
               .device = st.st_dev,
               .inode = st.st_ino,
               .act = exchange,
               .after = m == Moment::AroundOpen ? std::function<bool()>(exchange) : nullptr});
    return true;
}

// A test's act at moment m: it always counts as done.
void ArmAct(Moment m, std::string text, dev_t device, ino_t inode, std::function<void()> act)
{
    Arm(Arming{.moment = m,
               .text = std::move(text),
               .device = device,
               .inode = inode,
               .act = [act = std::move(act)] {
                   act();
                   return true;
               },
               .after = nullptr});
}

// Armed from the environment when preloaded: after the fields above are
// made, which a constructor function does not wait for.
bool ArmFromEnvironment()
{
    const char* f = std::getenv("VESK2_SWAP_FOLDER");
    const char* w = std::getenv("VESK2_SWAP_WITH");
    if (!f || !w) return false;
    const char* around = std::getenv("VESK2_SWAP_AROUND_OPEN_OF");
    if (around) return ArmSwap(Moment::AroundOpen, around, f, w);
    const char* when = std::getenv("VESK2_SWAP_WHEN");
    if (when && std::strcmp(when, "made") == 0) return ArmSwap(Moment::AfterMade, f, f, w);
    if (when && std::strcmp(when, "below") == 0) return ArmSwap(Moment::FirstBelow, f, f, w);
    return ArmSwap(Moment::AfterFolderOpen, nullptr, f, w);
}
[[maybe_unused]] const bool armedFromEnvironment = ArmFromEnvironment();

} // namespace

namespace exactswap {

bool ArmAfterOpen(const char* folder, const char* other)
{
    return ArmSwap(Moment::AfterFolderOpen, nullptr, folder, other);
}

bool ArmAroundOpen(const char* path, const char* folder, const char* other)
{
    return ArmSwap(Moment::AroundOpen, path, folder, other);
}

bool ArmAfterMaking(const char* folder, const char* other)
{
    return ArmSwap(Moment::AfterMade, folder, folder, other);
}

bool ArmAfterMakingIn(const char* parent, const char* other)
{
    char* real = ::realpath(parent, nullptr);
    if (!real) return false;
    std::string text = real;
    std::free(real);
    Arm(Arming{.moment = Moment::AfterMadeIn,
               .text = std::move(text),
               .device = 0,
               .inode = 0,
               .act = [b = std::string(other)] { return Exchange(madeLast, b); },
               .after = nullptr});
    return true;
}

bool ArmBeforeFirstBelow(const char* folder, const char* other)
{
    return ArmSwap(Moment::FirstBelow, folder, folder, other);
}

void BeforeOpening(const std::string& name, std::function<void()> act)
{
    ArmAct(Moment::OpenNamed, name, 0, 0, std::move(act));
}


void BeforeMaking(const std::string& path, MadeBy by, std::function<void()> act)
{
    ArmAct(by == MadeBy::Create ? Moment::Create : Moment::CreateOrRename, Canonical(path.c_str()), 0, 0,
           std::move(act));
}

bool BeforeReading(const std::string& path, std::function<void()> act)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    ArmAct(Moment::Read, std::string(), st.st_dev, st.st_ino, std::move(act));
    return true;
}

bool AfterLooking(const std::string& path, std::function<void()> act)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    ArmAct(Moment::AfterLook, std::string(), st.st_dev, st.st_ino, std::move(act));
    return true;
}

bool Fired()
{
    return state.load() == Done && succeeded;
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
    const Claimed c = ClaimBeforeOpen(AT_FDCWD, path, O_RDONLY | O_DIRECTORY);
    DIR* d = Around(c, [&] { return real(path); });
    if (!c.claimed && d) {
        const int err = errno;
        AfterFolderOpen(::dirfd(d));
        errno = err;
    }
    return d;
}

int rename(const char* oldPath, const char* newPath) noexcept
{
    static const auto real = Real<int (*)(const char*, const char*)>("rename");
    return HookedRename(AT_FDCWD, newPath, [&] { return real(oldPath, newPath); });
}

int renameat(int oldDir, const char* oldPath, int newDir, const char* newPath) noexcept
{
    static const auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
    return HookedRename(newDir, newPath, [&] { return real(oldDir, oldPath, newDir, newPath); });
}

int renameat2(int oldDir, const char* oldPath, int newDir, const char* newPath, unsigned flags) noexcept
{
    static const auto real = Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return HookedRename(newDir, newPath, [&] { return real(oldDir, oldPath, newDir, newPath, flags); });
}

int linkat(int oldDir, const char* oldPath, int newDir, const char* newPath, int flags) noexcept
{
    static const auto real = Real<int (*)(int, const char*, int, const char*, int)>("linkat");
    return HookedRename(newDir, newPath, [&] { return real(oldDir, oldPath, newDir, newPath, flags); });
}

int symlinkat(const char* target, int newDir, const char* newPath) noexcept
{
    static const auto real = Real<int (*)(const char*, int, const char*)>("symlinkat");
    return HookedRename(newDir, newPath, [&] { return real(target, newDir, newPath); });
}

int mkdir(const char* path, mode_t mode) noexcept
{
    static const auto real = Real<int (*)(const char*, mode_t)>("mkdir");
    return HookedMkdir(AT_FDCWD, path, [&] { return real(path, mode); });
}

int mkdirat(int dir, const char* path, mode_t mode) noexcept
{
    static const auto real = Real<int (*)(int, const char*, mode_t)>("mkdirat");
    return HookedMkdir(dir, path, [&] { return real(dir, path, mode); });
}

// The C library makes the folder by its own inner call, which no hook sees.
char* mkdtemp(char* templ) noexcept
{
    static const auto real = Real<char* (*)(char*)>("mkdtemp");
    char* made = real(templ);
    if (made) {
        const int err = errno;
        AfterMaking(AT_FDCWD, made);
        errno = err;
    }
    return made;
}

ssize_t read(int fd, void* buffer, size_t size)
{
    return HookRead(fd, buffer, size);
}

ssize_t __read_chk(int fd, void* buffer, size_t size, size_t room)
{
    if (size > room) std::abort();
    return HookRead(fd, buffer, size);
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset)
{
    return HookedRead(fd, [&] { return static_cast<ssize_t>(::syscall(SYS_pread64, fd, buffer, size, offset)); });
}

ssize_t copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t size, unsigned flags)
{
    return HookedRead(in, [&] {
        return static_cast<ssize_t>(::syscall(SYS_copy_file_range, in, inOffset, out, outOffset, size, flags));
    });
}

int fstatat(int dir, const char* path, struct stat* st, int flags) noexcept
{
    static const auto real = Real<int (*)(int, const char*, struct stat*, int)>("fstatat");
    return AfterLook(real(dir, path, st, flags), st);
}

int fstat(int fd, struct stat* st) noexcept
{
    static const auto real = Real<int (*)(int, struct stat*)>("fstat");
    return AfterLook(real(fd, st), st);
}

int stat(const char* path, struct stat* st) noexcept
{
    static const auto real = Real<int (*)(const char*, struct stat*)>("stat");
    return AfterLook(real(path, st), st);
}

int lstat(const char* path, struct stat* st) noexcept
{
    static const auto real = Real<int (*)(const char*, struct stat*)>("lstat");
    return AfterLook(real(path, st), st);
}

int fstatat64(int dir, const char* path, struct stat64* st, int flags) noexcept
{
    static const auto real = Real<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
    return AfterLook(real(dir, path, st, flags), st);
}

int fstat64(int fd, struct stat64* st) noexcept
{
    static const auto real = Real<int (*)(int, struct stat64*)>("fstat64");
    return AfterLook(real(fd, st), st);
}

int stat64(const char* path, struct stat64* st) noexcept
{
    static const auto real = Real<int (*)(const char*, struct stat64*)>("stat64");
    return AfterLook(real(path, st), st);
}

int lstat64(const char* path, struct stat64* st) noexcept
{
    static const auto real = Real<int (*)(const char*, struct stat64*)>("lstat64");
    return AfterLook(real(path, st), st);
}

// The 64-bit names are the same functions on a 64-bit system.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
int openat64(int dir, const char* path, int flags, ...) __attribute__((alias("openat")));
int __open64_2(const char* path, int flags) __attribute__((alias("__open_2")));
int __openat64_2(int dir, const char* path, int flags) __attribute__((alias("__openat_2")));
ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) __attribute__((alias("pread")));


} // extern "C"
