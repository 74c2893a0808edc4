// The interposers of FileSystemRoutes.h: one copy per test binary.
#include "FileSystemRoutes.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace {

using OpenAtFn = int (*)(int, const char*, int, ...);
using RenameAt2Fn = int (*)(int, const char*, int, const char*, unsigned);
using CloseFn = int (*)(int);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using ReadFn = ssize_t (*)(int, void*, size_t);
using FstatfsFn = int (*)(int, struct statfs*);
using NameToHandleFn = int (*)(int, const char*, struct file_handle*, int*, int);
using StatxFn = int (*)(int, const char*, int, unsigned, struct statx*);
using OpendirFn = DIR* (*)(const char*);

// The path a descriptor leads to; the working folder for AT_FDCWD.
std::string PathOfFd(int fd)
{
    // Zeroed and one byte longer than the most readlink may write, so the text always ends in a
    // terminator; either failure gives an empty string.
    char path[PATH_MAX + 1] = {};
    if (fd == AT_FDCWD)
        return ::getcwd(path, PATH_MAX) ? path : "";
    // The link under /proc/self/fd names the path of what the descriptor refers to.
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    return ::readlink(link.c_str(), path, PATH_MAX) > 0 ? path : "";
}

// The name a statx looks at, as the kernel's cache of FUSE attributes keys it.
std::string NameLookedAt(int dir, const char* path, int flags)
{
    // With AT_EMPTY_PATH and an empty name, statx looks at the descriptor itself.
    if ((flags & AT_EMPTY_PATH) && *path == '\0')
        return PathOfFd(dir);
    if (*path == '/')
        return path;
    // A relative name is joined to the folder's path: a descriptor for /tmp/a and the name b give
    // /tmp/a/b.
    return PathOfFd(dir) + '/' + path;
}

std::mutex attributesLock;
std::map<std::string, struct statx> attributes; // by name, while nodeHandles

template <typename F>
F Next(const char* name)
{
    // RTLD_NEXT finds the next definition after this object, so each wrapper reaches the C
    // library's or a later interposer's; callers keep it in a static, resolved once.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

int routes::RenameNow(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    static const auto next = Next<RenameAt2Fn>("renameat2");
    return next(fromDir, from, toDir, to, flags);
}

extern "C" int openat(int dir, const char* path, int flags, ...)
{
    static const auto next = Next<OpenAtFn>("openat");
    // The mode argument exists only with O_CREAT or __O_TMPFILE and arrives promoted to int;
    // otherwise 0 is passed on.
    mode_t mode = 0;
    if (flags & (O_CREAT | __O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    // O_TMPFILE includes O_DIRECTORY, so both bits must be set and a plain O_DIRECTORY open is not
    // refused.
    if (routes::refuseUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return next(dir, path, flags, mode);
}

extern "C" int openat64(int dir, const char* path, int flags, ...) __attribute__((alias("openat")));

extern "C" int renameat2(int oldDir, const char* oldPath, int newDir, const char* newPath, unsigned flags) noexcept
{
    // The refusal comes before renameHook, so a refused rename never reaches it; onRefused runs
    // before errno is set, so the caller sees EINVAL.
    if (routes::refuseNoReplaceRename && (flags & RENAME_NOREPLACE)) {
        if (routes::onRefused) routes::onRefused(oldDir, oldPath, newDir, newPath);
        errno = EINVAL;
        return -1;
    }
    // RenameNow still reaches the real renameat2 without passing this route again.
    if (routes::renameHook)
        return routes::renameHook(oldDir, oldPath, newDir, newPath, flags);
    return routes::RenameNow(oldDir, oldPath, newDir, newPath, flags);
}

int routes::CloseNow(int fd)
{
    static const auto next = Next<CloseFn>("close");
    return next(fd);
}

extern "C" int close(int fd)
{
    // CloseNow goes straight to the next close, so a hook can call it without coming back here.
    if (routes::closeHook)
        return routes::closeHook(fd);
    return routes::CloseNow(fd);
}

ssize_t routes::WriteNow(int fd, const void* buffer, size_t length)
{
    static const auto next = Next<WriteFn>("write");
    return next(fd, buffer, length);
}

extern "C" ssize_t write(int fd, const void* buffer, size_t length)
{
    if (routes::writeHook)
        return routes::writeHook(fd, buffer, length);
    return routes::WriteNow(fd, buffer, length);
}

extern "C" ssize_t read(int fd, void* buffer, size_t size)
{
    static const auto next = Next<ReadFn>("read");
    // Runs before the real read, so any time it takes adds to the read's.
    if (routes::beforeRead)
        routes::beforeRead(fd, size);
    return next(fd, buffer, size);
}

extern "C" ssize_t __read_chk(int fd, void* buffer, size_t size, size_t room)
{
    // Fortified reads land here too and so meet beforeRead; asking more bytes than the buffer
    // holds aborts, as the fortified check does.
    if (size > room)
        std::abort();
    return read(fd, buffer, size);
}

extern "C" int fstatfs(int fd, struct statfs* buf) noexcept
{
    static const auto next = Next<FstatfsFn>("fstatfs");
    const int rc = next(fd, buf);
    // Only a successful call is changed, and only its file system type.
    if (rc == 0 && routes::nodeHandles)
        buf->f_type = FUSE_SUPER_MAGIC;
    return rc;
}

extern "C" int name_to_handle_at(int dir, const char* path, struct file_handle* handle, int* mount, int flags) noexcept
{
    static const auto next = Next<NameToHandleFn>("name_to_handle_at");
    // Read before the call, which sets handle_bytes to the size it used; 12 is the node's 8 bytes
    // plus the generation's 4.
    const unsigned room = handle->handle_bytes;
    const int rc = next(dir, path, handle, mount, flags);
    if (rc != 0 || !routes::nodeHandles || room < 12)
        return rc;
    // FUSE's form: the node's number and its generation.
    static std::atomic<std::uint64_t> node{1};
    // A new number on every call, starting at 1, so one name looked up twice gives two handles, 1
    // then 2.
    const std::uint64_t n = node++;
    const std::uint32_t generation = 0;
    handle->handle_type = 0x81;
    handle->handle_bytes = 12;
    // The node's number fills the first 8 bytes, the zero generation the next 4.
    std::memcpy(handle->f_handle, &n, sizeof n);
    std::memcpy(handle->f_handle + sizeof n, &generation, sizeof generation);
    return rc;
}

void routes::ForgetAttributes()
{
    const std::lock_guard lock(attributesLock);
    attributes.clear();
}

extern "C" DIR* opendir(const char* path)
{
    static const auto next = Next<OpendirFn>("opendir");
    if (routes::beforeLook)
        routes::beforeLook(path);
    return next(path);
}

extern "C" int statx(int dir, const char* path, int flags, unsigned mask, struct statx* buf) noexcept
{
    static const auto next = Next<StatxFn>("statx");
    // beforeLook gets the whole name before the real statx runs, so a hook that holds it holds the
    // look.
    if (routes::beforeLook)
        routes::beforeLook(NameLookedAt(dir, path, flags));
    const int rc = next(dir, path, flags, mask, buf);
    // A failed look leaves the kept attributes as they were.
    if (rc != 0 || !routes::nodeHandles)
        return rc;
    // The file under the name is the one there; its attributes are the ones
    // kept for the name, unless the look was forced through.
    const std::lock_guard lock(attributesLock);
    struct statx& kept = attributes[NameLookedAt(dir, path, flags)];
    // The same inode under the name gets the kept attributes back, so a file grown from 0 to 4
    // bytes still reads as 0 bytes until a forced look or another inode under the name stores new
    // ones.
    if ((flags & AT_STATX_FORCE_SYNC) || kept.stx_ino != buf->stx_ino)
        kept = *buf;
    else
        *buf = kept;
    return rc;
}
