#include "platform/OpenFolder.h"

#include "platform/Exception.h"
#include "platform/NativeName.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The message of a folder that is no longer the one the walk listed.
QString NotTheFolderListed(const QString& path)
{
    return path + QStringLiteral(": 一覧の後に別のフォルダに入れ替わりました");
}

} // namespace

OpenFolder::OpenFolder(const QString& path, bool followLink) : path_(path), followLink_(followLink)
{
    // O_PATH: the descriptor only names the folder for the *at calls, which
    // check the rights as the path would.
    fd_ = ::open(ToNativeName(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd_ < 0) throw OsError(errno, path);
    ReadIdentity();
}

OpenFolder::OpenFolder(const OpenFolder& parent, const QString& name, const QString& path)
    : path_(path), followLink_(false)
{
    fd_ = ::openat(parent.Fd(), ToNativeName(name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) throw OsError(errno, path);
    ReadIdentity();
}

OpenFolder::OpenFolder(int fd, const QString& path) : path_(path), followLink_(false), fd_(fd)
{
    ReadIdentity();
}

void OpenFolder::ReadIdentity()
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const int err = errno;
        ::close(fd_);
        throw OsError(err, path_);
    }
    dev_ = st.st_dev;
    ino_ = st.st_ino;
}

OpenFolder::~OpenFolder()
{
    ::close(fd_);
}

QString OpenFolder::PathOf(const QString& name) const
{
    return path_.endsWith(u'/') ? path_ + name : path_ + u'/' + name;
}

std::unique_ptr<OpenFolder> OpenFolder::Parent(const QString& parentPath, std::uint64_t dev, std::uint64_t ino) const
{
    int fd = ::openat(fd_, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) // a folder whose entries cannot be reached
        fd = ::open(ToNativeName(parentPath).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw OsError(errno, parentPath);
    std::unique_ptr<OpenFolder> parent(new OpenFolder(fd, parentPath));
    if (parent->dev_ != dev || parent->ino_ != ino)
        throw OsError(OsError::WholeMessage{}, ESTALE, NotTheFolderListed(parentPath));
    return parent;
}

std::unique_ptr<OpenFolder> OpenFolder::Copy() const
{
    const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) throw OsError(errno, path_);
    std::unique_ptr<OpenFolder> copy(new OpenFolder(fd, path_));
    copy->followLink_ = followLink_;
    return copy;
}

std::shared_ptr<const OpenFolder> KeepCopy(const OpenFolder& folder, std::shared_ptr<const OpenFolder>& kept)
{
    if (kept && kept->Device() == folder.Device() && kept->Inode() == folder.Inode() && kept->Path() == folder.Path())
        return kept;
    try {
        kept = folder.Copy();
    } catch (const OsError&) {
        kept.reset();
    }
    return kept;
}

ChangedEntryError::ChangedEntryError(const QString& path)
    : DeclinedError(OsError::WholeMessage{}, ESTALE, path + QStringLiteral(": ") + Reason())
{
}

QString ChangedEntryError::Reason()
{
    return QStringLiteral("一覧の後に別のものに入れ替わったか、変更されました");
}

void CheckLookedEntry(const OpenFolder* in, const QString& path, const LookedEntry& looked)
{
    const QString at = in ? path.mid(path.lastIndexOf(u'/') + 1) : path;
    if (StillLookedEntryAt(in ? in->Fd() : AT_FDCWD, ToNativeName(at).c_str(), looked)) return;
    const QString shown = in ? in->PathOf(at) : path;
    if (errno != 0) throw OsError(errno, shown);
    throw ChangedEntryError(shown);
}

HeldFolderMode::HeldFolderMode(const OpenFolder* in, const QString& path, const LookedEntry& looked) : path_(path)
{
    const int dir = in ? in->Fd() : AT_FDCWD;
    const std::string at = ToNativeName(in ? path.mid(path.lastIndexOf(u'/') + 1) : path);
    fd_ = ::openat(dir, at.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0 && errno == EACCES) {
        // A folder its owner may not list still takes a mode from its owner.
        fd_ = ::openat(dir, at.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        pathOnly_ = true;
    }
    if (fd_ < 0) throw OsError(errno, path);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const int err = errno;
        ::close(fd_);
        throw OsError(err, path);
    }
    if (!IsSameEntry(st, looked)) {
        ::close(fd_);
        throw ChangedEntryError(path);
    }
    mode_ = st.st_mode & 07777;
}

HeldFolderMode::~HeldFolderMode()
{
    ::close(fd_);
}

void HeldFolderMode::Set(std::uint32_t mode) const
{
    // A descriptor without read access takes no fchmod; its /proc name
    // leads to the folder held all the same.
    const int rc = pathOnly_ ? ::chmod(("/proc/self/fd/" + std::to_string(fd_)).c_str(), mode & 07777)
                             : ::fchmod(fd_, mode & 07777);
    if (rc != 0) throw OsError(errno, path_);
}

void SetFolderMode(const OpenFolder* in, const QString& path, const LookedEntry& looked, std::uint32_t mode)
{
    HeldFolderMode(in, path, looked).Set(mode);
}

void DeleteFileIn(const OpenFolder& folder, const QString& name)
{
    if (::unlinkat(folder.Fd(), ToNativeName(name).c_str(), 0) != 0) throw OsError(errno, folder.PathOf(name));
}

void RemoveDirectoryIn(const OpenFolder& folder, const QString& name)
{
    if (::unlinkat(folder.Fd(), ToNativeName(name).c_str(), AT_REMOVEDIR) != 0)
        throw OsError(errno, folder.PathOf(name));
}

} // namespace platform
