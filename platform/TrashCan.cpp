#include "platform/TrashCan.h"

#include "platform/Exception.h"
#include "platform/MadeFile.h"
#include "platform/MountPoints.h"
#include "platform/NativeName.h"
#include "platform/OpenFolder.h"
#include "platform/PathParts.h"
#include "platform/TakenBack.h"
#include "platform/TextFile.h"

#include <QByteArray>
#include <QDateTime>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

[[noreturn]] void Throw(int err, const std::string& path)
{
    throw OsError(err, FromNativeName(path));
}

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* res = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_dir) return res->pw_dir;
    return "/";
}

std::string HomeTrash()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    return WithoutTrailingSlashes((xdg && *xdg == '/') ? std::string(xdg) : HomeFolder() + "/.local/share") + "/Trash";
}

// mkdir -p with the given mode for the folders it creates.
void MakePath(const std::string& path, mode_t mode)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) Throw(ENOTDIR, path);
        return;
    }
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) MakePath(path.substr(0, slash), 0700);
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) Throw(errno, path);
}

std::string RealFolder(const std::string& folder)
{
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real) Throw(errno, folder);
    std::string out(real);
    std::free(real);
    return out;
}

std::string ParentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

// The mount point of the file system that holds folder (a real path).
std::string TopDir(const std::string& folder, dev_t dev)
{
    std::string dir = folder;
    while (dir != "/") {
        const std::string parent = ParentOf(dir);
        struct stat st {};
        if (::stat(parent.c_str(), &st) != 0 || st.st_dev != dev) return dir;
        dir = parent;
    }
    return dir;
}

// A trash folder held by its descriptor, and the path it was reached by
// (for the path handed back and for messages).
struct HeldTrash {
    std::unique_ptr<OpenFolder> Folder;
    std::string Path;
};

struct stat StatOf(const OpenFolder& folder)
{
    struct stat st {};
    if (::fstat(folder.Fd(), &st) != 0) Throw(errno, ToNativeName(folder.Path()));
    return st;
}

// The folder name inside parent, made (mode 0700) unless it is there, and
// held: never through a link.
std::unique_ptr<OpenFolder> MakeAndHold(const OpenFolder& parent, const std::string& name, const std::string& path)
{
    if (::mkdirat(parent.Fd(), name.c_str(), 0700) != 0 && errno != EEXIST) Throw(errno, path);
    return std::make_unique<OpenFolder>(parent, FromNativeName(name), FromNativeName(path));
}

// The administrator's shared $topdir/.Trash/$uid, held: only where .Trash is
// a sticky folder (not a link) and $uid a folder of the user's own, mode
// 0700, on the entry's file system. Whoever owns .Trash may exchange its
// entries at any time, so every check is made on the folder held and every
// later step goes through it. Null where any of it fails.
std::unique_ptr<OpenFolder> SharedTrash(const OpenFolder& top, const std::string& base, const std::string& uid,
                                        dev_t device)
{
    try {
        const OpenFolder shared(top, QStringLiteral(".Trash"), FromNativeName(base + "/.Trash"));
        const struct stat ss = StatOf(shared);
        if (!S_ISDIR(ss.st_mode) || !(ss.st_mode & S_ISVTX)) return nullptr;
        std::unique_ptr<OpenFolder> mine = MakeAndHold(shared, uid, base + "/.Trash/" + uid);
        const struct stat ms = StatOf(*mine);
        if (!S_ISDIR(ms.st_mode) || ms.st_uid != ::getuid() || (ms.st_mode & 07777) != 0700 || ms.st_dev != device)
            return nullptr;
        return mine;
    } catch (const OsError&) {
        return nullptr;
    }
}

// The trash folder for an entry on another file system than the home trash,
// held: $topdir/.Trash/$uid where the administrator made a shared .Trash
// and it can be held as above, else $topdir/.Trash-$uid.
HeldTrash TopDirTrash(const std::string& topdir, dev_t device)
{
    const std::string uid = std::to_string(::getuid());
    const std::string base = topdir == "/" ? std::string() : topdir;
    const OpenFolder top(FromNativeName(topdir), true);
    if (std::unique_ptr<OpenFolder> mine = SharedTrash(top, base, uid, device))
        return {std::move(mine), base + "/.Trash/" + uid};
    const std::string own = base + "/.Trash-" + uid;
    std::unique_ptr<OpenFolder> held;
    try {
        held = MakeAndHold(top, ".Trash-" + uid, own);
    } catch (const OsError& e) {
        // A link under the name is no folder of the user's.
        Throw(e.Errno() == ELOOP || e.Errno() == ENOTDIR ? EPERM : e.Errno(), own);
    }
    const struct stat st = StatOf(*held);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) Throw(EPERM, own);
    return {std::move(held), own};
}

// Percent-encodes every byte but the unreserved ones and "/".
QByteArray EscapePath(const std::string& path)
{
    QByteArray out;
    static const char hex[] = "0123456789ABCDEF";
    for (const unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
                           || c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string BaseName(const std::string& path)
{
    const std::string entry = WithoutTrailingSlashes(path);
    const size_t slash = entry.find_last_of('/');
    return slash == std::string::npos ? entry : entry.substr(slash + 1);
}

} // namespace

QString HomeTrashFolder()
{
    return FromNativeName(HomeTrash());
}

QString MoveToTrash(const QString& path, const OpenFolder* in)
{
    std::string p = ToNativeName(path);
    if (p.empty()) Throw(ENOENT, p);
    if (p[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) Throw(errno, p);
        p = std::string(cwd) + "/" + p;
    }
    const std::string name = BaseName(p);
    if (name.empty() || name == "." || name == ".." || name == "/") Throw(EINVAL, p);
    struct stat st {};
    const int dirfd = in ? in->Fd() : AT_FDCWD;
    const std::string at = in ? name : p;
    if (::fstatat(dirfd, at.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) Throw(errno, p);
    // The original path as the file system knows it, links in the folder
    // part resolved, so that the entry can be put back where it was.
    const std::string folder = RealFolder(in ? ProcPathOf(dirfd) : ParentOf(p));
    const std::string original = (folder == "/" ? std::string() : folder) + "/" + name;

    const std::string home = HomeTrash();
    MakePath(home, 0700);
    // The user's own trash, through links as the user set them up; every
    // step below goes through the folder held.
    HeldTrash trash{std::make_unique<OpenFolder>(FromNativeName(home), true), home};
    const struct stat hs = StatOf(*trash.Folder);
    std::string infoPath; // the Path= value
    // The trash is chosen by mount point, not by device: a bind mount of the
    // home file system has the home's device, but a rename out of it fails.
    const std::string entryMount = ToNativeName(MountPointOf(FromNativeName(folder)));
    const std::string homeMount = ToNativeName(MountPointOf(FromNativeName(RealFolder(home))));
    if (hs.st_dev == st.st_dev && entryMount == homeMount) {
        infoPath = original;
    } else {
        struct stat ms {};
        const std::string topdir = ::stat(entryMount.c_str(), &ms) == 0 && ms.st_dev == st.st_dev
                                       ? entryMount
                                       : TopDir(folder, st.st_dev);
        trash = TopDirTrash(topdir, st.st_dev);
        infoPath = topdir == "/" ? original.substr(1) : original.substr(topdir.size() + 1);
    }
    const std::unique_ptr<OpenFolder> files = MakeAndHold(*trash.Folder, "files", trash.Path + "/files");
    const std::unique_ptr<OpenFolder> info = MakeAndHold(*trash.Folder, "info", trash.Path + "/info");

    const QByteArray text = QByteArrayLiteral("[Trash Info]\nPath=") + EscapePath(infoPath)
                            + QByteArrayLiteral("\nDeletionDate=")
                            + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1()
                            + '\n';
    // Claim a name by creating its info file exclusively, then move the
    // entry under it without replacing anything: a name another program
    // takes meanwhile, either side, is passed for the next.
    constexpr int kNames = 100000;
    for (int i = 1;; ++i) {
        const std::string entry = i == 1 ? name : name + "." + std::to_string(i);
        const std::string infoName = entry + ".trashinfo";
        const std::string infoFile = trash.Path + "/info/" + infoName;
        if (i > kNames) Throw(EEXIST, trash.Path + "/files/" + entry);
        const int fd = ::openat(info->Fd(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            Throw(errno, infoFile);
        }
        FileIdentity claim;
        ReadIdentity(fd, claim);
        struct stat left {};
        if (::fstatat(files->Fd(), entry.c_str(), &left, AT_SYMLINK_NOFOLLOW) == 0) {
            // An entry without its info file: leave it, take another name.
            ::close(fd);
            RemoveMadeFile(info->Fd(), infoName.c_str(), claim);
            continue;
        }
        const bool written = WriteAll(fd, text);
        const int writeErr = errno;
        // Other programs use the trash too: a failure takes the info file
        // back only while it is still the one written here.
        ReadIdentity(fd, claim);
        if (::close(fd) != 0 || !written) {
            const int err = written ? errno : writeErr;
            RemoveMadeFile(info->Fd(), infoName.c_str(), claim);
            Throw(err, infoFile);
        }
        // Never over an entry another program put under the name since the
        // look, on any file system.
        std::optional<MadeFileRemoval> takenBack;
        if (const int err = NameWithoutReplacing(dirfd, at.c_str(), files->Fd(), entry.c_str(), &takenBack)) {
            RemoveMadeFile(info->Fd(), infoName.c_str(), claim);
            if (takenBack)
                ThrowOldNameStays(*takenBack, err, FromNativeName(p), FromNativeName(trash.Path + "/files/" + entry));
            if (err == EEXIST) continue;
            Throw(err, p);
        }
        return FromNativeName(trash.Path + "/files/" + entry);
    }
}

} // namespace platform
