/*
 * Holds folders open by descriptor, so later steps act on the folder that was listed rather than
 * on whatever holds its path by then. An OpenFolder owns one descriptor and the path used in
 * messages, and records the folder's identity once it is opened. Children and parents are opened
 * relative to a held descriptor. Parent, KeepCopy, CheckLookedEntry, HeldFolderMode and
 * MakeOrOpenFolderIn compare identities before they trust an entry, and throw OsError,
 * GoneEntryError or ChangedEntryError when they cannot.
 */
#include "platform/OpenFolder.h"

#include "platform/Exception.h"
#include "platform/MadeFile.h"
#include "platform/NativeName.h"
#include "platform/PathParts.h"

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

OpenFolder::OpenFolder(const QString& path, bool followLink) : path_(path)
{
    // O_PATH: the descriptor only names the folder for the *at calls, which
    // check the rights as the path would.
    fd_ = ::open(ToNativeName(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd_ < 0) throw OsError(errno, path);
    // A constructor that throws runs no destructor, so ReadIdentity closes fd_ itself before
    // throwing; the descriptor handed to the third constructor is closed the same way.
    ReadIdentity();
}

OpenFolder::OpenFolder(const OpenFolder& parent, const QString& name, const QString& path, bool followLink)
    : path_(path)
{
    // This opens the folder for reading, unlike the O_PATH of the first constructor, with the same
    // optional refusal of a final link.
    fd_ = ::openat(parent.Fd(), ToNativeName(name).c_str(),
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd_ < 0) throw OsError(errno, path);
    ReadIdentity();
}

OpenFolder::OpenFolder(int fd, const QString& path) : path_(path), fd_(fd)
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
    // Parent compares this identity against the entry the caller listed.
    looked_ = LookedAt(st);
}

OpenFolder::~OpenFolder()
{
    ::close(fd_);
}

QString OpenFolder::PathOf(const QString& name) const
{
    // "/" with "a" gives "/a", and "/x" with "a" gives "/x/a".
    return path_.endsWith(u'/') ? path_ + name : path_ + u'/' + name;
}

std::unique_ptr<OpenFolder> OpenFolder::Parent(const QString& parentPath, const LookedEntry& listed) const
{
    // ".." of the held descriptor reaches the parent even after the folder has moved. When that is
    // refused with EACCES, the parent is opened by path without following a final link, and either
    // way the identity check below decides.
    int fd = ::openat(fd_, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) // a folder whose entries cannot be reached
        fd = ::open(ToNativeName(parentPath).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw OsError(errno, parentPath);
    std::unique_ptr<OpenFolder> parent(new OpenFolder(fd, parentPath));
    // On a mismatch, parent goes out of scope and closes its descriptor as the ESTALE error
    // leaves.
    if (!IsSameEntry(parent->looked_, listed))
        throw OsError(OsError::WholeMessage{}, ESTALE, NotTheFolderListed(parentPath));
    return parent;
}

std::unique_ptr<OpenFolder> OpenFolder::ToWriteIn(const OpenFolder& parent, const QString& name, const QString& path,
                                                  bool followLink)
{
    const std::string n = ToNativeName(name);
    const int nofollow = followLink ? 0 : O_NOFOLLOW;
    int fd = ::openat(parent.Fd(), n.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | nofollow);
    // A folder that cannot be read still gets a descriptor for the *at calls that make entries in
    // it.
    if (fd < 0 && errno == EACCES) fd = ::openat(parent.Fd(), n.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | nofollow);
    if (fd < 0) throw OsError(errno, path);
    // No identity check is made here; MakeOrOpenFolderIn compares the opened folder with its look.
    return std::unique_ptr<OpenFolder>(new OpenFolder(fd, path));
}

std::unique_ptr<OpenFolder> OpenFolder::Copy() const
{
    const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) throw OsError(errno, path_);
    return std::unique_ptr<OpenFolder>(new OpenFolder(fd, path_));
}

std::shared_ptr<const OpenFolder> KeepCopy(const OpenFolder& folder, std::shared_ptr<const OpenFolder>& kept)
{
    // A copy is reused only while it names the same entry under the same path. A failed copy
    // leaves kept empty and returns null, which callers must allow for.
    if (kept && IsSameEntry(kept->Looked(), folder.Looked()) && kept->Path() == folder.Path())
        return kept;
    try {
        kept = folder.Copy();
    } catch (const OsError&) {
        kept.reset();
    }
    return kept;
}

ChangedEntryError::ChangedEntryError(const QString& path) : ChangedEntryError(path, Reason()) {}

ChangedEntryError::ChangedEntryError(const QString& path, const QString& reason)
    : DeclinedError(OsError::WholeMessage{}, ESTALE, path + QStringLiteral(": ") + reason)
{
}

QString ChangedEntryError::Reason()
{
    return QStringLiteral("一覧の後に別のものに入れ替わったか、変更されました");
}

QString ChangedEntryError::MadeReason()
{
    return QStringLiteral("作成した後に別のものに入れ替わりました");
}

GoneEntryError::GoneEntryError(const QString& path)
    : DeclinedError(OsError::WholeMessage{}, ENOENT, path + QStringLiteral(": ") + Reason())
{
}

QString GoneEntryError::Reason()
{
    return QStringLiteral("一覧の後になくなりました");
}

void CheckLookedEntry(const OpenFolder* in, const QString& path, const LookedEntry& looked)
{
    // With a folder, only the last part of path is looked up in it; without one, the whole path is
    // taken from the working folder.
    const QString at = in ? LastPart(path) : path;
    if (StillLookedEntryAt(in ? in->Fd() : AT_FDCWD, ToNativeName(at).c_str(), looked)) return;
    const QString shown = in ? in->PathOf(at) : path;
    // A false result is sorted by errno: ENOENT is a name gone, another errno is a failed look,
    // and 0 is an entry that is there but is not the one looked at.
    if (errno == ENOENT) throw GoneEntryError(shown);
    if (errno != 0) throw OsError(errno, shown);
    throw ChangedEntryError(shown);
}

HeldFolderMode::HeldFolderMode(const OpenFolder* in, const QString& path, const LookedEntry& looked) : path_(path)
{
    const int dir = in ? in->Fd() : AT_FDCWD;
    const std::string at = ToNativeName(in ? LastPart(path) : path);
    // O_NOFOLLOW and the identity check below keep a link, or another folder put at the name, from
    // receiving the mode.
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
    // The descriptor is closed before each throw because no destructor runs for a failed
    // constructor.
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
    const int rc = pathOnly_ ? ::chmod(ProcPathOf(fd_).c_str(), mode & 07777)
                             : ::fchmod(fd_, mode & 07777);
    if (rc != 0) throw OsError(errno, path_);
}

void SetFolderMode(const OpenFolder* in, const QString& path, const LookedEntry& looked, std::uint32_t mode)
{
    // The temporary holds the folder only for this statement: it is opened, checked, changed and
    // closed.
    HeldFolderMode(in, path, looked).Set(mode);
}

namespace {

// A folder that was not at the name when it was opened.
bool NoLongerThere(int err)
{
    // ELOOP is O_NOFOLLOW meeting a link, and ENOTDIR is O_DIRECTORY meeting something that is not
    // a folder; both mean the name now holds something else.
    return err == ENOENT || err == ENOTDIR || err == ELOOP;
}

} // namespace

std::unique_ptr<OpenFolder> MakeFolderIn(const OpenFolder& parent, const QString& name, const QString& path,
                                         const mode_t* mode)
{
    const std::string n = ToNativeName(name);
    // Private until it has its mode: nobody else works in it meanwhile.
    if (::mkdirat(parent.Fd(), n.c_str(), mode ? 0700 : 0777) != 0) throw OsError(errno, path);
    const int fd = ::openat(parent.Fd(), n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (NoLongerThere(errno)) throw ChangedEntryError(path, ChangedEntryError::MadeReason());
        throw OsError(errno, path);
    }
    std::unique_ptr<OpenFolder> made(new OpenFolder(fd, path));
    // Another program's folder put in its place: not the one made.
    struct stat now {};
    if (::fstat(fd, &now) != 0) throw OsError(errno, path);
    // A folder owned by another user, or on a device other than parent.Device(), was put at the
    // name between mkdirat and openat.
    if (now.st_uid != ::geteuid() || std::uint64_t(now.st_dev) != parent.Device())
        throw ChangedEntryError(path, ChangedEntryError::MadeReason());
    // S_IRWXU keeps the owner's full rights, so a requested 0555 becomes 0755.
    if (mode && ::fchmod(fd, (*mode & 07777) | S_IRWXU) != 0) throw OsError(errno, path);
    return made;
}

std::unique_ptr<OpenFolder> MakeOrOpenFolderIn(const OpenFolder& parent, const QString& name, const QString& path,
                                               const mode_t* mode, FolderTaken& taken)
{
    const std::string n = ToNativeName(name);
    // A name that keeps coming and going between the look and the make.
    for (int look = 0; look < 3; ++look) {
        struct stat st {};
        if (::fstatat(parent.Fd(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) throw OsError(errno, path);
            std::unique_ptr<OpenFolder> made;
            try {
                made = MakeFolderIn(parent, name, path, mode);
            } catch (const OsError& e) {
                if (e.Errno() == EEXIST) continue;
                throw;
            }
            taken = FolderTaken::Made;
            return made;
        }
        const bool link = S_ISLNK(st.st_mode);
        if (link) {
            // A link that was there at the look is used as it is, when it
            // leads to a folder; the folder it leads to now is the one held.
            if (::fstatat(parent.Fd(), n.c_str(), &st, 0) != 0 || !S_ISDIR(st.st_mode)) throw OsError(EEXIST, path);
        } else if (!S_ISDIR(st.st_mode)) {
            throw OsError(EEXIST, path);
        }
        std::unique_ptr<OpenFolder> there;
        try {
            // followLink is true only when a link was seen at the look, so a link put there
            // afterwards is refused by O_NOFOLLOW.
            there = OpenFolder::ToWriteIn(parent, name, path, link);
        } catch (const OsError& e) {
            if (NoLongerThere(e.Errno())) throw ChangedEntryError(path);
            throw;
        }
        struct stat now {};
        if (::fstat(there->Fd(), &now) != 0) throw OsError(errno, path);
        // For a link, st holds the folder it led to at the look, so this checks that the link
        // still leads there.
        if (!IsSameEntry(now, LookedAt(st))) throw ChangedEntryError(path);
        taken = link ? FolderTaken::Link : FolderTaken::Existing;
        return there;
    }
    throw OsError(EEXIST, path);
}

void DeleteFileIn(const OpenFolder& folder, const QString& name)
{
    // Flag 0 removes anything but a folder; the AT_REMOVEDIR of RemoveDirectoryIn removes only an
    // empty folder.
    if (::unlinkat(folder.Fd(), ToNativeName(name).c_str(), 0) != 0) throw OsError(errno, folder.PathOf(name));
}

void RemoveDirectoryIn(const OpenFolder& folder, const QString& name)
{
    if (::unlinkat(folder.Fd(), ToNativeName(name).c_str(), AT_REMOVEDIR) != 0)
        throw OsError(errno, folder.PathOf(name));
}

} // namespace platform
