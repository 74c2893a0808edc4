/*
 * Builds a LookedEntry from stat or statx and compares later looks with it. Identity is device,
 * inode and file type, and an inode of 0 never matches. Being unchanged also needs the same size,
 * modification time and change time to the nanosecond, except for a folder. The Still checks clear
 * errno after a successful stat: false with errno 0 means another or changed entry, and false with
 * errno set means the stat failed.
 */
#include "platform/LookedEntry.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/sysmacros.h>

namespace platform {

LookedEntry LookedAt(const struct stat& st)
{
    LookedEntry e;
    e.Device = st.st_dev;
    e.Inode = st.st_ino;
    e.Type = st.st_mode & S_IFMT;
    e.Size = st.st_size;
    e.Written = st.st_mtim;
    e.StatusChanged = st.st_ctim;
    return e;
}

LookedEntry LookedAt(const struct statx& sx)
{
    LookedEntry e;
    // statx splits the device into major and minor numbers; makedev joins them as st_dev holds
    // them.
    e.Device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    e.Inode = sx.stx_ino;
    e.Type = sx.stx_mode & S_IFMT;
    e.Size = static_cast<std::int64_t>(sx.stx_size);
    e.Written.tv_sec = sx.stx_mtime.tv_sec;
    e.Written.tv_nsec = sx.stx_mtime.tv_nsec;
    e.StatusChanged.tv_sec = sx.stx_ctime.tv_sec;
    e.StatusChanged.tv_nsec = sx.stx_ctime.tv_nsec;
    return e;
}

bool IsSameEntry(const struct stat& st, const LookedEntry& looked)
{
    return IsSameEntry(LookedAt(st), looked);
}

bool IsSameEntry(const LookedEntry& now, const LookedEntry& looked)
{
    return looked.Inode != 0 && now.Device == looked.Device && now.Inode == looked.Inode && now.Type == looked.Type;
}

bool IsLookedEntry(const struct stat& st, const LookedEntry& looked)
{
    if (!IsSameEntry(st, looked)) return false;
    if (looked.Type == S_IFDIR) return true;
    return st.st_size == looked.Size && st.st_mtim.tv_sec == looked.Written.tv_sec
           && st.st_mtim.tv_nsec == looked.Written.tv_nsec && st.st_ctim.tv_sec == looked.StatusChanged.tv_sec
           && st.st_ctim.tv_nsec == looked.StatusChanged.tv_nsec;
}

bool StillLookedEntryAt(int folder, const char* name, const LookedEntry& looked)
{
    struct stat st {};
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    errno = 0;
    return IsLookedEntry(st, looked);
}

bool StillLookedEntry(int fd, const LookedEntry& looked)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    errno = 0;
    return IsLookedEntry(st, looked);
}

bool NameHoldsEntry(int folder, const char* name, int fd)
{
    struct stat named {}, held {};
    // Only identity is compared, so a file written since it was opened still matches.
    return ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &held) == 0
           && IsSameEntry(named, LookedAt(held));
}

} // namespace platform
