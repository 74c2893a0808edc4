#include "platform/MadeFile.h"

#include "platform/LookedEntry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <random>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform {

namespace {

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

timespec TimeOf(const struct statx_timestamp& t) { return timespec{t.tv_sec, static_cast<long>(t.tv_nsec)}; }

// Whether a handle of this type names the file itself. FUSE's names the node
// the kernel was given for one name: each name of a file has its own, and a
// name looked up again after the kernel let its node go gets a new one. Its
// types are XFS's too, so the file system of the entry decides; where it
// cannot be told, no handle is kept (the other fields still tell the file).
bool HandleNamesTheFile(int at, const char* name, int flags, int handleType)
{
    constexpr int kInode64Generation = 0x81, kInode64GenerationParent = 0x82; // FUSE's, and 64-bit XFS's
    if (handleType != kInode64Generation && handleType != kInode64GenerationParent)
        return true;
    const int fd = (flags & AT_EMPTY_PATH) ? at : ::openat(at, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct statfs fs {};
    const bool told = ::fstatfs(fd, &fs) == 0;
    if (fd != at)
        ::close(fd);
    return told && fs.f_type != FUSE_SUPER_MAGIC;
}

// flags: AT_EMPTY_PATH for fd itself, else AT_SYMLINK_NOFOLLOW.
bool Read(int at, const char* name, int flags, FileIdentity& identity)
{
    identity = FileIdentity{};
    struct statx st {};
    // Asked of the file system itself: one that caches attributes per name
    // (FUSE) shows, through one name, a change time a link made through
    // another moved only once its cache expires.
    if (::statx(at, name, flags | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return false;
    // The handle carries the inode's generation, which a reused inode
    // number does not share.
    alignas(file_handle) unsigned char room[sizeof(file_handle) + FileIdentity::kHandleRoom];
    auto* handle = reinterpret_cast<file_handle*>(room);
    handle->handle_bytes = FileIdentity::kHandleRoom;
    int mount = 0;
    const int saved = errno;
    if (::name_to_handle_at(at, name, handle, &mount, flags & AT_EMPTY_PATH) == 0
        && HandleNamesTheFile(at, name, flags, handle->handle_type)) {
        identity.HandleType = handle->handle_type;
        identity.HandleSize = handle->handle_bytes;
        std::memcpy(identity.Handle, handle->f_handle, handle->handle_bytes);
    }
    errno = saved;
    identity.Device = makedev(st.stx_dev_major, st.stx_dev_minor);
    identity.Inode = st.stx_ino;
    identity.Size = static_cast<std::int64_t>(st.stx_size);
    identity.Changed = TimeOf(st.stx_ctime);
    identity.HasBirth = (st.stx_mask & STATX_BTIME) != 0;
    if (identity.HasBirth)
        identity.Born = TimeOf(st.stx_btime);
    return true;
}

} // namespace

bool operator==(const FileIdentity& a, const FileIdentity& b)
{
    return a.Device == b.Device && a.Inode == b.Inode && a.Size == b.Size && SameTime(a.Changed, b.Changed)
           && a.HasBirth == b.HasBirth && (!a.HasBirth || SameTime(a.Born, b.Born)) && a.HandleType == b.HandleType
           && a.HandleSize == b.HandleSize && std::memcmp(a.Handle, b.Handle, a.HandleSize) == 0;
}

bool ProvablyUnchanged(const FileIdentity& made, const FileIdentity& now)
{
    return made.Inode != 0 && now == made && made.Changed.tv_nsec != 0;
}

bool ReadIdentity(int fd, FileIdentity& identity) { return Read(fd, "", AT_EMPTY_PATH, identity); }

bool ReadIdentityAt(int folder, const char* name, FileIdentity& identity)
{
    return Read(folder, name, AT_SYMLINK_NOFOLLOW, identity);
}

bool IsStillMade(int folder, const char* name, const FileIdentity& made)
{
    FileIdentity now;
    return made.Inode != 0 && ReadIdentityAt(folder, name, now) && now == made;
}

MadeFileRemoval RemoveMadeFile(int folder, const char* name, const FileIdentity& made, FileIdentity* remaining)
{
    // Held open, the file still tells its identity once its name is gone.
    const int fd = ::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? MadeFileRemoval::Gone : MadeFileRemoval::Changed;
    FileIdentity now;
    MadeFileRemoval result = MadeFileRemoval::Changed;
    if (ReadIdentity(fd, now) && ProvablyUnchanged(made, now)) {
        result = ::unlinkat(folder, name, 0) == 0 ? MadeFileRemoval::Removed : MadeFileRemoval::Failed;
        if (result == MadeFileRemoval::Removed && remaining)
            ReadIdentity(fd, *remaining);
    }
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return result;
}

namespace {

// The flag refused: a file system without it (EINVAL is also a folder moved
// into itself, which the fallback's rename reports again).
bool NoReplaceRefused(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }

// Renames from onto a claim of to: an empty folder (folder) or file made
// there exclusively, then renamed over only while the name still holds it.
// A claim the rename did not take goes again while it is still the claim.
int RenameOntoClaim(int fromFolder, const char* from, bool folder, int toFolder, const char* to)
{
    int claim = -1;
    if (!folder)
        claim = ::openat(toFolder, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    else if (::mkdirat(toFolder, to, 0700) == 0)
        claim = ::openat(toFolder, to, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (claim < 0)
        return errno == ELOOP || errno == ENOTDIR ? EEXIST : errno; // another entry took the name at once
    struct stat made {};
    int err = ::fstat(claim, &made) == 0 ? 0 : errno;
    const LookedEntry mine = LookedAt(made);
    struct stat now {};
    if (err == 0 && (::fstatat(toFolder, to, &now, AT_SYMLINK_NOFOLLOW) != 0 || !IsSameEntry(now, mine)))
        err = EEXIST; // taken over since it was claimed
    if (err == 0 && ::renameat(fromFolder, from, toFolder, to) == 0) {
        ::close(claim);
        return 0;
    }
    if (err == 0)
        err = errno;
    if (::fstatat(toFolder, to, &now, AT_SYMLINK_NOFOLLOW) == 0 && IsSameEntry(now, mine))
        ::unlinkat(toFolder, to, folder ? AT_REMOVEDIR : 0);
    ::close(claim);
    return err;
}

} // namespace

int NameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to,
                         std::optional<MadeFileRemoval>* takenBack)
{
    if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (!NoReplaceRefused(errno))
        return errno;
    struct stat st {};
    if (::fstatat(fromFolder, from, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return RenameOntoClaim(fromFolder, from, true, toFolder, to);
    // Held open, the entry tells the identity the new name must still have
    // when it is taken back.
    const int held = ::openat(fromFolder, from, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (held < 0)
        return errno;
    // A link fails on a name that is taken, so nothing is replaced.
    if (::linkat(fromFolder, from, toFolder, to, 0) != 0) {
        const int err = errno;
        ::close(held);
        if (err == EPERM || err == EOPNOTSUPP || err == EMLINK) // no hard links to be had here
            return RenameOntoClaim(fromFolder, from, false, toFolder, to);
        return err;
    }
    FileIdentity linked;
    ReadIdentity(held, linked); // after the link, which moves the change time
    ::close(held);
    if (::unlinkat(fromFolder, from, 0) == 0)
        return 0;
    // The old name stays; the new one goes while it still holds the entry as
    // linked (another program may have put its own there, or removed the
    // old name, which leaves the new one all there is).
    const int err = errno;
    const MadeFileRemoval removal = RemoveMadeFile(toFolder, to, linked);
    if (takenBack)
        *takenBack = removal;
    return err;
}

int CloseChecked(int fd)
{
    const int probe = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (probe < 0 || ::close(probe) != 0)
        return errno;
    return 0;
}

std::string ProcPathOf(int fd)
{
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return path;
}

bool CanNameUnnamedFiles()
{
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

namespace {

// count random letters and digits.
std::string RandomLetters(int count)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string text;
    for (int i = 0; i < count; ++i)
        text += letters[random() % (sizeof letters - 1)];
    return text;
}

// How often a random name may be taken before the folder is given up on.
constexpr int kNameTries = 100;

} // namespace

std::string MakeUnderFreshName(const std::string& prefix, const std::function<bool(const std::string&)>& make)
{
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        std::string name = prefix + RandomLetters(6);
        if (make(name))
            return name;
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

int MakeNewFile(int folder, const std::string& prefix, NewFileName how, std::string& name)
{
    name.clear();
    if (how == NewFileName::UnnamedWherePossible && CanNameUnnamedFiles()) {
        const int fd = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        // A file system that makes no file without a name: a hidden one.
        if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
            return fd;
    }
    int fd = -1;
    name = MakeUnderFreshName(prefix, [&](const std::string& fresh) {
        fd = ::openat(folder, fresh.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
        return fd >= 0;
    });
    return fd;
}

} // namespace platform
