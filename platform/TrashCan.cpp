#include "platform/TrashCan.h"

#include "platform/Exception.h"
#include "platform/MadeFile.h"
#include "platform/MountPoints.h"
#include "platform/NativeName.h"
#include "platform/OpenFolder.h"
#include "platform/TextFile.h"

#include <QByteArray>
#include <QDateTime>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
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
    std::string base = (xdg && *xdg == '/') ? std::string(xdg) : HomeFolder() + "/.local/share";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/Trash";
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

bool IsPrivateFolder(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// The trash folder for an entry on another file system than the home trash.
std::string TopDirTrash(const std::string& topdir)
{
    const std::string uid = std::to_string(::getuid());
    const std::string base = topdir == "/" ? std::string() : topdir;
    // An administrator's shared .Trash counts only when it is a real sticky
    // folder; a link or a writable-by-all folder could redirect our files.
    const std::string shared = base + "/.Trash";
    struct stat st {};
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const std::string mine = shared + "/" + uid;
        if (::mkdir(mine.c_str(), 0700) == 0 || errno == EEXIST) {
            if (IsPrivateFolder(mine)) return mine;
        }
    }
    const std::string own = base + "/.Trash-" + uid;
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) Throw(errno, own);
    if (!IsPrivateFolder(own)) Throw(EPERM, own);
    return own;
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

std::string BaseName(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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
    const std::string folder = RealFolder(in ? "/proc/self/fd/" + std::to_string(dirfd) : ParentOf(p));
    const std::string original = (folder == "/" ? std::string() : folder) + "/" + name;

    const std::string home = HomeTrash();
    MakePath(home, 0700);
    struct stat hs {};
    if (::stat(home.c_str(), &hs) != 0) Throw(errno, home);
    std::string trash;
    std::string infoPath; // the Path= value
    // The trash is chosen by mount point, not by device: a bind mount of the
    // home file system has the home's device, but a rename out of it fails.
    const std::string entryMount = ToNativeName(MountPointOf(FromNativeName(folder)));
    const std::string homeMount = ToNativeName(MountPointOf(FromNativeName(RealFolder(home))));
    if (hs.st_dev == st.st_dev && entryMount == homeMount) {
        trash = home;
        infoPath = original;
    } else {
        struct stat ms {};
        const std::string topdir = ::stat(entryMount.c_str(), &ms) == 0 && ms.st_dev == st.st_dev
                                       ? entryMount
                                       : TopDir(folder, st.st_dev);
        trash = TopDirTrash(topdir);
        infoPath = topdir == "/" ? original.substr(1) : original.substr(topdir.size() + 1);
    }
    const std::string files = trash + "/files";
    const std::string info = trash + "/info";
    MakePath(files, 0700);
    MakePath(info, 0700);

    // Claim a name by creating its info file exclusively.
    std::string entry;
    std::string infoFile;
    int fd = -1;
    for (int i = 1;; ++i) {
        entry = i == 1 ? name : name + "." + std::to_string(i);
        infoFile = info + "/" + entry + ".trashinfo";
        fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST && i < 100000) continue;
            Throw(errno, infoFile);
        }
        struct stat left {};
        if (::lstat((files + "/" + entry).c_str(), &left) == 0) {
            // An entry without its info file: leave it, take another name.
            FileIdentity claim;
            ReadIdentity(fd, claim);
            ::close(fd);
            RemoveMadeFile(AT_FDCWD, infoFile.c_str(), claim);
            continue;
        }
        break;
    }
    const QByteArray text = QByteArrayLiteral("[Trash Info]\nPath=") + EscapePath(infoPath)
                            + QByteArrayLiteral("\nDeletionDate=")
                            + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1()
                            + '\n';
    const bool written = WriteAll(fd, text);
    const int writeErr = errno;
    // Other programs use the trash too: a failure takes the info file back
    // only while it is still the one written here.
    FileIdentity claim;
    ReadIdentity(fd, claim);
    if (::close(fd) != 0 || !written) {
        const int err = written ? errno : writeErr;
        RemoveMadeFile(AT_FDCWD, infoFile.c_str(), claim);
        Throw(err, infoFile);
    }
    const std::string target = files + "/" + entry;
    const int moved = in ? ::renameat(dirfd, at.c_str(), AT_FDCWD, target.c_str()) : ::rename(p.c_str(), target.c_str());
    if (moved != 0) {
        const int err = errno;
        RemoveMadeFile(AT_FDCWD, infoFile.c_str(), claim);
        Throw(err, p);
    }
    return FromNativeName(target);
}

} // namespace platform
