#include "platform/FileOps.h"

#include "platform/Exception.h"
#include "platform/LookedEntry.h"
#include "platform/MadeFile.h"
#include "platform/NativeName.h"
#include "platform/OpenFolder.h"
#include "platform/OpenForReading.h"
#include "platform/PathParts.h"
#include "platform/PendingTarget.h"
#include "platform/RegularFile.h"
#include "platform/TakenBack.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <QStringList>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr size_t kChunk = 1 << 20;

[[noreturn]] void Throw(int err, const QString& path)
{
    throw OsError(err, path);
}

std::string ParentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The path a failed rename (err) names: the source when it is gone, or when
// it may not be taken away (its folder forbids removing entries, or it is a
// folder that may not be written, which a move to another folder needs);
// else the destination.
const QString& RenameFailurePath(int err, const std::string& s, const QString& source, const QString& destination)
{
    if (err == ENOENT) return source;
    if (err != EACCES && err != EPERM) return destination;
    if (::faccessat(AT_FDCWD, ParentOf(s).c_str(), W_OK | X_OK, AT_EACCESS) != 0) return source;
    struct stat st {};
    if (::lstat(s.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::faccessat(AT_FDCWD, s.c_str(), W_OK, AT_EACCESS) != 0)
        return source;
    return destination;
}

// Asks the routine; true when the copy is to stop.
bool Report(CopyProgressRoutine routine, void* data, bool& quiet, std::int64_t total, std::int64_t done,
            std::uint32_t reason, int sfd, int dfd)
{
    if (!routine || quiet) return false;
    const std::uint32_t r = routine(total, done, total, done, 1, reason, sfd, dfd, data);
    if (r == PROGRESS_QUIET) quiet = true;
    return r == PROGRESS_CANCEL || r == PROGRESS_STOP;
}

// The target of the link name in the folder dir (AT_FDCWD: name is a path).
std::string ReadLinkTarget(int dir, const std::string& name)
{
    std::vector<char> buf(256);
    for (;;) {
        const ssize_t n = ::readlinkat(dir, name.c_str(), buf.data(), buf.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
        buf.resize(buf.size() * 2);
    }
}

// Where a destination goes: its name in an open folder, the caller's or the
// one its path leads to now (opened here).
struct Target {
    std::unique_ptr<OpenFolder> opened; // the folder of a destination given by path
    const OpenFolder* folder = nullptr; // the caller's, or opened
    int dir = AT_FDCWD;
    std::string at;
    QString shown; // the destination, for messages
};

// The place of destination: its last part in destinationIn, else in the
// folder its path leads to (links followed, as a path is). Throws OsError
// naming destination when that folder cannot be opened.
void PlaceOf(const QString& destination, const OpenFolder* destinationIn, Target& t)
{
    t.shown = destination;
    t.at = ToNativeName(LastPart(destination));
    if (destinationIn) {
        t.folder = destinationIn;
        t.dir = destinationIn->Fd();
        return;
    }
    try {
        t.opened = std::make_unique<OpenFolder>(FolderPart(destination), true);
    } catch (const OsError& e) {
        Throw(e.Errno(), destination);
    }
    t.folder = t.opened.get();
    t.dir = t.opened->Fd();
}

// The no-replace rename (NameWithoutReplacing), from o in oldDir to n in
// newDir, which oldShown and newShown name in errors (by paths, both
// AT_FDCWD: the one RenameFailurePath names).
void RenameNoReplaceAt(int oldDir, const std::string& o, const QString& oldShown, int newDir, const std::string& n,
                       const QString& newShown)
{
    std::optional<MadeFileRemoval> takenBack;
    const int err = NameWithoutReplacing(oldDir, o.c_str(), newDir, n.c_str(), &takenBack);
    if (err == 0) return;
    if (takenBack) ThrowOldNameStays(*takenBack, err, oldShown, newShown);
    if (err == EEXIST) {
        // A case-insensitive file system sees the new spelling as the entry
        // itself; renaming it then replaces nothing.
        struct stat os {}, ns {};
        if ((oldDir != newDir || o != n) && ::fstatat(oldDir, o.c_str(), &os, AT_SYMLINK_NOFOLLOW) == 0
            && ::fstatat(newDir, n.c_str(), &ns, AT_SYMLINK_NOFOLLOW) == 0 && IsSameEntry(ns, LookedAt(os))
            && (S_ISDIR(os.st_mode) || os.st_nlink == 1)) {
            if (::renameat(oldDir, o.c_str(), newDir, n.c_str()) != 0) Throw(errno, newShown);
            return;
        }
        Throw(EEXIST, newShown);
    }
    if (oldDir == AT_FDCWD && newDir == AT_FDCWD) Throw(err, RenameFailurePath(err, o, oldShown, newShown));
    Throw(err, err == ENOENT ? oldShown : newShown);
}

// What a copy left under the destination's name, for a move that has to take
// it back when its source cannot go.
struct CopyOutcome {
    FileIdentity Made;     // zero when unknown: never taken back then
    bool Replaced = false; // it took the place of an existing entry
    LookedEntry Source;    // the source as it was copied
};

// Rethrows the copy's failure e, naming the partial file when its removal
// (removal) left it in place.
[[noreturn]] void RethrowNamingPartial(const OsError& e, MadeFileRemoval removal, const QString& partial)
{
    ThrowAfterTakingBack(removal, e.Errno(), e.Message(),
                         QStringLiteral("書きかけのファイルは途中で変更されたため、削除せずに残しました"),
                         QStringLiteral("書きかけのファイルを削除できませんでした"), partial,
                         dynamic_cast<const DeclinedError*>(&e) ? FailedBy::Program : FailedBy::System);
}

// The link name in the folder dir (AT_FDCWD: name is a path) copied as a link
// to the target t.
void CopySymLink(int dir, const std::string& name, const Target& t, const struct stat& ss, const QString& source,
                 CopyProgressRoutine routine, void* data, ExistingTarget existing, const LookedEntry* replacing,
                 CopyOutcome* outcome)
{
    errno = 0;
    const std::string target = ReadLinkTarget(dir, name);
    if (target.empty()) Throw(errno ? errno : EINVAL, source);
    bool quiet = false;
    if (Report(routine, data, quiet, 0, 0, CALLBACK_STREAM_SWITCH, -1, -1)) Throw(ECANCELED, source);
    // Made under a hidden name, renamed into place below.
    const std::string tmp = MakeUnderFreshName(
        ".vesk2-link-", [&](const std::string& fresh) { return ::symlinkat(target.c_str(), t.dir, fresh.c_str()) == 0; });
    if (tmp.empty()) Throw(errno, t.shown);
    const timespec times[2] = {ss.st_atim, ss.st_mtim};
    ::utimensat(t.dir, tmp.c_str(), times, AT_SYMLINK_NOFOLLOW); // best effort, as for cp -P
    // The link held by a descriptor tells its identity, after the rename too.
    PendingTarget pending(t.dir, tmp, ::openat(t.dir, tmp.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    pending.CheckHiddenName(t.shown);
    if (existing == ExistingTarget::Keep) {
        RenameNoReplaceAt(t.dir, tmp, pending.HiddenShown(t.shown), t.dir, t.at, t.shown); // EEXIST: an entry came meanwhile
    } else {
        if (replacing && !StillLookedEntryAt(t.dir, t.at.c_str(), *replacing)) ThrowChangedSinceLooked(t.shown);
        if (::renameat(t.dir, tmp.c_str(), t.dir, t.at.c_str()) != 0) Throw(errno, t.shown);
    }
    pending.Release();
    if (outcome && pending.Fd() >= 0) ReadIdentity(pending.Fd(), outcome->Made);
}

// Copies the data of sfd to dfd: copy_file_range while the file systems allow
// it, a buffered loop otherwise.
void CopyData(int sfd, int dfd, std::int64_t total, const QString& source, const QString& destination,
              CopyProgressRoutine routine, void* data)
{
    bool quiet = false;
    if (Report(routine, data, quiet, total, 0, CALLBACK_STREAM_SWITCH, sfd, dfd)) Throw(ECANCELED, source);
    bool useRange = true;
    // Sized for the file, without filling: a small file does not pay for a
    // chunk it never uses.
    std::unique_ptr<char[]> buffer;
    const size_t bufferSize = static_cast<size_t>(std::clamp<std::int64_t>(total, 64 << 10, static_cast<std::int64_t>(kChunk)));
    std::int64_t done = 0;
    for (;;) {
        ssize_t n;
        if (useRange) {
            n = ::copy_file_range(sfd, nullptr, dfd, nullptr, kChunk, 0);
            if (n < 0 && done == 0
                && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF)) {
                useRange = false;
                continue;
            }
            // Files that report no size (pseudo files) give 0 at once; read them.
            if (n == 0 && done == 0) {
                useRange = false;
                continue;
            }
        } else {
            if (!buffer) buffer.reset(new char[bufferSize]);
            n = ::read(sfd, buffer.get(), bufferSize);
            if (n > 0) {
                ssize_t written = 0;
                while (written < n) {
                    const ssize_t w = ::write(dfd, buffer.get() + written, static_cast<size_t>(n - written));
                    if (w < 0) {
                        if (errno == EINTR) continue;
                        Throw(errno, destination);
                    }
                    written += w;
                }
            }
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            Throw(errno, useRange ? destination : source);
        }
        if (n == 0) break;
        done += n;
        if (Report(routine, data, quiet, std::max(total, done), done, CALLBACK_CHUNK_FINISHED, sfd, dfd))
            Throw(ECANCELED, source);
    }
}

// Copies only the data regions of a file with holes, leaving the holes as
// holes at the target (as cp does), so a sparse file stays small.
void CopySparseData(int sfd, int dfd, std::int64_t total, const QString& source, const QString& destination,
                    CopyProgressRoutine routine, void* data)
{
    bool quiet = false;
    if (Report(routine, data, quiet, total, 0, CALLBACK_STREAM_SWITCH, sfd, dfd)) Throw(ECANCELED, source);
    std::vector<char> buffer; // only when the kernel cannot copy
    bool useRange = true;
    off_t offset = 0;
    while (offset < total) {
        const off_t start = ::lseek(sfd, offset, SEEK_DATA);
        if (start < 0) {
            if (errno == ENXIO) break; // nothing but a hole up to the end
            Throw(errno, source);
        }
        off_t end = ::lseek(sfd, start, SEEK_HOLE);
        if (end < 0) end = total;
        for (off_t at = start; at < end;) {
            const size_t want = static_cast<size_t>(std::min<off_t>(end - at, static_cast<off_t>(kChunk)));
            // In the kernel where the file systems allow it, as for dense files.
            if (useRange) {
                loff_t in = at, out = at;
                const ssize_t n = ::copy_file_range(sfd, &in, dfd, &out, want, 0);
                if (n > 0) {
                    at += n;
                    if (Report(routine, data, quiet, total, at, CALLBACK_CHUNK_FINISHED, sfd, dfd))
                        Throw(ECANCELED, source);
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EBADF)
                    Throw(errno, destination);
                useRange = false; // 0 (pseudo files) or not possible here: read and write
            }
            if (buffer.empty()) buffer.resize(kChunk);
            const ssize_t n = ::pread(sfd, buffer.data(), want, at);
            if (n < 0) {
                if (errno == EINTR) continue;
                Throw(errno, source);
            }
            if (n == 0) break; // the file shrank meanwhile
            for (ssize_t written = 0; written < n;) {
                const ssize_t w = ::pwrite(dfd, buffer.data() + written, static_cast<size_t>(n - written), at + written);
                if (w < 0) {
                    if (errno == EINTR) continue;
                    Throw(errno, destination);
                }
                written += w;
            }
            at += n;
            if (Report(routine, data, quiet, total, at, CALLBACK_CHUNK_FINISHED, sfd, dfd))
                Throw(ECANCELED, source);
        }
        offset = end;
    }
    // The last hole gives the file its length.
    if (::ftruncate(dfd, total) != 0) Throw(errno, destination);
}

// A source another program wrote, cut or grew while it was read gives a
// copy that matches no state it ever had: the copy fails, naming it. The
// time compared is that of the last change of the data: the status change
// time moves on with a rename, a chmod or the removal of the name too, and a
// source deleted meanwhile leaves the copy all there is.
void ThrowIfSourceChanged(int sfd, const struct stat& opened, const QString& source)
{
    struct stat now {};
    if (::fstat(sfd, &now) != 0) Throw(errno, source);
    if (now.st_size == opened.st_size && now.st_mtim.tv_sec == opened.st_mtim.tv_sec
        && now.st_mtim.tv_nsec == opened.st_mtim.tv_nsec)
        return;
    throw DeclinedError(OsError::WholeMessage{}, EAGAIN, QStringLiteral("%1: コピー中にコピー元が変更されました").arg(source));
}

bool IsSparse(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_size > 0 && st.st_blocks * 512 < st.st_size;
}

// Copies every extended attribute (POSIX ACLs among them) from one open file
// to another. Returns the names that the target could not take, for a
// warning: a file system without them is no reason to fail the copy.
QString CopyXattrs(int sfd, int dfd)
{
    ssize_t size = ::flistxattr(sfd, nullptr, 0);
    if (size <= 0) return {};
    std::vector<char> names(static_cast<size_t>(size));
    size = ::flistxattr(sfd, names.data(), names.size());
    if (size <= 0) return {};
    QStringList failed;
    std::vector<char> value;
    for (const char* name = names.data(); name < names.data() + size; name += std::strlen(name) + 1) {
        ssize_t n = ::fgetxattr(sfd, name, nullptr, 0);
        if (n < 0) continue;
        value.resize(static_cast<size_t>(n) + 1);
        n = ::fgetxattr(sfd, name, value.data(), value.size());
        if (n < 0) continue;
        if (::fsetxattr(dfd, name, value.data(), static_cast<size_t>(n), 0) != 0)
            failed << QString::fromUtf8(name) + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(errno)) + u')';
    }
    if (failed.isEmpty()) return {};
    return QStringLiteral("拡張属性をコピーできませんでした: ") + failed.join(QStringLiteral(", "));
}

// Fills the open target with the source's data, mode and times; the caller
// still decides whether the target stays, and closes it as it commits.
void FillTarget(int sfd, const struct stat& opened, PendingTarget& target, const QString& source,
                const QString& destination, CopyProgressRoutine routine, void* data, QString* warning)
{
    const int dfd = target.Fd();
    if (IsSparse(opened))
        CopySparseData(sfd, dfd, static_cast<std::int64_t>(opened.st_size), source, destination, routine, data);
    else
        CopyData(sfd, dfd, static_cast<std::int64_t>(opened.st_size), source, destination, routine, data);
    ThrowIfSourceChanged(sfd, opened, source);
    const QString lost = CopyXattrs(sfd, dfd);
    if (warning) *warning = lost;
    if (::fchmod(dfd, opened.st_mode & 07777) != 0) Throw(errno, destination);
    const timespec times[2] = {opened.st_atim, opened.st_mtim};
    if (::futimens(dfd, times) != 0) Throw(errno, destination);
}

// Discards the pending copy for destination after its failure e and
// rethrows e, naming the partial file where it stays.
[[noreturn]] void DiscardAndRethrow(const OsError& e, PendingTarget& pending, const QString& destination)
{
    const QString partial = pending.HiddenShown(destination);
    RethrowNamingPartial(e, pending.Discard(), partial);
}

// Copies into a new file of the folder dir and gives it name, only once it
// is complete and never over an entry: the real name holds the whole file or
// nothing, whatever ends the copy (a crash too, where the file system makes
// files without a name: PendingTarget.h). False, with nothing left, when the
// name is taken by then. A cancel or a failure removes the file only while
// it is still the one made; made gets the identity of the finished file
// under its name. A file whose identity cannot be read cannot be told from
// another one of the same name later: it stays, and the error names it.
bool CopyToNewFile(int sfd, const struct stat& opened, int dir, const std::string& name, const QString& source,
                   const QString& destination, CopyProgressRoutine routine, void* data, QString* warning,
                   FileIdentity* made = nullptr)
{
    PendingTarget pending(dir, "copy", destination);
    try {
        FillTarget(sfd, opened, pending, source, destination, routine, data, warning);
    } catch (const OsError& e) {
        DiscardAndRethrow(e, pending, destination);
    }
    try {
        pending.CommitNew(name, destination);
    } catch (const OsError& e) {
        if (e.Errno() == EEXIST) return false; // taken meanwhile: the copy goes
        DiscardAndRethrow(e, pending, destination);
    }
    if (made) *made = pending.Made();
    return true;
}

// The source looked up and, when it is a regular file, opened: the name at
// in the folder dir (AT_FDCWD: at is the path s).
struct OpenedSource {
    std::string s;
    int dir = AT_FDCWD;
    std::string at;
    struct stat ss {}; // as opened, for a regular file; else as looked at
    int fd = -1;
    OpenedSource() = default;
    OpenedSource(const OpenedSource&) = delete;
    OpenedSource& operator=(const OpenedSource&) = delete;
    ~OpenedSource()
    {
        if (fd >= 0) ::close(fd);
    }
};

// Looks the source up and opens it when it is a regular file (the readers'
// one rule, RegularFile.h); false, with ss its look, when it is something
// else. With sourceIn, source's last part is taken from that folder, and a
// name gone from it since the walk listed it is GoneEntryError.
bool OpenRegularSource(OpenedSource& src, const QString& source, QString* warning, const OpenFolder* sourceIn)
{
    if (warning) warning->clear();
    src.s = ToNativeName(source);
    if (sourceIn) {
        src.dir = sourceIn->Fd();
        src.at = ToNativeName(LastPart(source));
    } else {
        src.at = src.s;
    }
    src.fd = OpenRegularFileAt(src.dir, src.at.c_str(), O_NOFOLLOW, &src.ss);
    if (src.fd >= 0) return true;
    const int err = errno;
    if (err == ENOENT && sourceIn) throw GoneEntryError(source);
    if (err != EISDIR && err != ELOOP && err != EINVAL) Throw(err, source);
    if (::fstatat(src.dir, src.at.c_str(), &src.ss, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT && sourceIn) throw GoneEntryError(source);
        Throw(errno, source);
    }
    // A regular file again by now: the entry keeps changing, and is not copied.
    if (S_ISREG(src.ss.st_mode)) {
        if (err == EINVAL) throw SpecialFileError(source);
        Throw(err, source);
    }
    return false;
}

// CopyFileWithProgress into the target t, telling a move what it left
// (outcome, when given).
void CopyFile(const QString& source, const Target& t, CopyProgressRoutine routine, void* data, QString* warning,
              ExistingTarget existing, CopyOutcome* outcome, const OpenFolder* sourceIn, const LookedEntry* replacing)
{
    const QString& destination = t.shown;
    OpenedSource src;
    FileIdentity* made = outcome ? &outcome->Made : nullptr;
    // Where the caller found nothing, the copy goes straight to a new name;
    // else the name is looked at first, so that a copy that is to replace
    // the destination is not made twice.
    struct stat ds {};
    bool destinationExists = false;
    bool looked = existing == ExistingTarget::Replace; // ds is the name's look
    if (looked) {
        destinationExists = ::fstatat(t.dir, t.at.c_str(), &ds, AT_SYMLINK_NOFOLLOW) == 0;
        if (!destinationExists && errno != ENOENT) Throw(errno, destination);
    }
    const bool regular = OpenRegularSource(src, source, warning, sourceIn);
    // A regular file as opened (a copy that ends proved it unchanged since),
    // anything else as looked at.
    if (outcome) outcome->Source = LookedAt(src.ss);
    if (regular && !destinationExists) {
        if (CopyToNewFile(src.fd, src.ss, t.dir, t.at, source, destination, routine, data, warning, made)) return;
        looked = false; // the name was taken meanwhile
    }
    const struct stat& ss = src.ss;
    const int sfd = src.fd;

    if (!looked) {
        destinationExists = ::fstatat(t.dir, t.at.c_str(), &ds, AT_SYMLINK_NOFOLLOW) == 0;
        if (!destinationExists && errno != ENOENT) Throw(errno, destination);
    }
    // Nothing was there when the caller looked: one that came since is not
    // the caller's to replace.
    if (destinationExists && existing == ExistingTarget::Keep) Throw(EEXIST, destination);
    // Only the entry the caller chose to replace, as it looked at it.
    if (destinationExists && replacing && !IsLookedEntry(ds, *replacing)) ThrowChangedSinceLooked(destination);
    if (destinationExists) {
        struct stat target {};
        const bool sourceLinksToDestination = S_ISLNK(ss.st_mode)
                                              && ::fstatat(src.dir, src.at.c_str(), &target, 0) == 0
                                              && IsSameEntry(ds, LookedAt(target));
        if (IsSameEntry(ds, LookedAt(ss)) || sourceLinksToDestination)
            throw DeclinedError(EINVAL, QStringLiteral("コピー元とコピー先が同じファイルです(%1)").arg(destination));
        if (S_ISDIR(ds.st_mode)) Throw(EISDIR, destination);
        if (!S_ISLNK(ds.st_mode) && !(ds.st_mode & S_IWUSR)) Throw(EACCES, destination);
    }
    if (outcome) outcome->Replaced = destinationExists;
    if (S_ISLNK(ss.st_mode)) {
        CopySymLink(src.dir, src.at, t, ss, source, routine, data, existing, replacing, outcome);
        return;
    }
    if (S_ISDIR(ss.st_mode)) Throw(EISDIR, source);
    // FIFOs would block and devices never end: they are named, not copied.
    if (!S_ISREG(ss.st_mode))
        throw SpecialFileError(source);
    // The destination vanished since it was looked at: a new name after all.
    if (!destinationExists
        && CopyToNewFile(sfd, ss, t.dir, t.at, source, destination, routine, data, warning, made))
        return;
    if (existing == ExistingTarget::Keep) Throw(EEXIST, destination);
    if (outcome) outcome->Replaced = true;

    // Replacing an existing file: the data goes to a file of its own first.
    PendingTarget pending(t.dir, "copy", destination);
    try {
        FillTarget(sfd, ss, pending, source, destination, routine, data, warning);
    } catch (const OsError& e) {
        DiscardAndRethrow(e, pending, destination);
    }
    // The file replaced keeps its ACL (AccessAcl.h).
    if (const QString acl = AclNotKept(CarryAccessAcl(t.dir, t.at.c_str(), pending.Fd())); !acl.isEmpty() && warning)
        *warning = JoinNotes(*warning, acl);
    // Whatever another program saved over the destination during the copy
    // stays: the caller looks at it again.
    if (replacing)
        pending.CommitOver(t.at, *replacing, destination);
    else
        pending.CommitTo(t.at, destination);
}

} // namespace

bool CopyFileToNewName(const QString& source, const OpenFolder& folder, const QString& name,
                       CopyProgressRoutine routine, void* data, FileIdentity& made, QString* warning,
                       const OpenFolder* sourceIn)
{
    if (name.contains(u'/')) Throw(EINVAL, folder.PathOf(name));
    OpenedSource src;
    if (!OpenRegularSource(src, source, warning, sourceIn)) return false;
    return CopyToNewFile(src.fd, src.ss, folder.Fd(), ToNativeName(name), source, folder.PathOf(name), routine, data,
                         warning, &made);
}

void CopyFileWithProgress(const QString& source, const QString& destination, CopyProgressRoutine routine,
                          void* data, QString* warning, ExistingTarget existing, const OpenFolder* sourceIn,
                          const LookedEntry* replacing, const OpenFolder* destinationIn)
{
    Target t;
    PlaceOf(destination, destinationIn, t);
    CopyFile(source, t, routine, data, warning, existing, nullptr, sourceIn, replacing);
}

void MoveFileWithProgress(const QString& source, const QString& destination, CopyProgressRoutine routine,
                          void* data, bool replaceExisting, QString* warning, const OpenFolder* sourceIn,
                          const LookedEntry* replacing, const OpenFolder* destinationIn)
{
    if (warning) warning->clear();
    const std::string s = ToNativeName(source);
    // The source as the name at in the folder dir (AT_FDCWD: the path).
    const int dir = sourceIn ? sourceIn->Fd() : AT_FDCWD;
    const std::string at = sourceIn ? ToNativeName(LastPart(source)) : s;
    struct stat ss {};
    if (::fstatat(dir, at.c_str(), &ss, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT && sourceIn) throw GoneEntryError(source);
        Throw(errno, source);
    }
    Target t;
    PlaceOf(destination, destinationIn, t);
    struct stat ds {};
    const bool destinationExists = ::fstatat(t.dir, t.at.c_str(), &ds, AT_SYMLINK_NOFOLLOW) == 0;
    if (destinationExists) {
        if (IsSameEntry(ds, LookedAt(ss))) {
            // Its own name: two holds of one folder are one place.
            const bool samePlace = sourceIn ? at == t.at && IsSameEntry(sourceIn->Looked(), t.folder->Looked())
                                            : s == ToNativeName(destination);
            if (samePlace) return;
            // Two hard links of one file: rename would do nothing and succeed.
            if (!S_ISDIR(ss.st_mode) && ss.st_nlink > 1)
                throw DeclinedError(EINVAL, QStringLiteral("移動元と移動先が同じファイルです(%1)").arg(destination));
            // Otherwise one entry under another letter case.
            if (::renameat(dir, at.c_str(), t.dir, t.at.c_str()) != 0) Throw(errno, destination);
            return;
        }
        if (!replaceExisting) Throw(EEXIST, destination);
        if (replacing && !IsLookedEntry(ds, *replacing)) ThrowChangedSinceLooked(destination);
        // A link moved onto the file it leads to would replace the only copy
        // of that file with a link to itself.
        struct stat target {};
        if (S_ISLNK(ss.st_mode) && ::fstatat(dir, at.c_str(), &target, 0) == 0 && IsSameEntry(ds, LookedAt(target)))
            throw DeclinedError(EINVAL, QStringLiteral("移動元と移動先が同じファイルです(%1)").arg(destination));
        if (!S_ISLNK(ds.st_mode) && !S_ISDIR(ds.st_mode) && !(ds.st_mode & S_IWUSR)) Throw(EACCES, destination);
    }
    // Nothing to replace by now: one that appears meanwhile is not the caller's.
    int moved = 0;
    if (replaceExisting && destinationExists) {
        moved = ::renameat(dir, at.c_str(), t.dir, t.at.c_str()) == 0 ? 0 : errno;
    } else {
        std::optional<MadeFileRemoval> takenBack;
        moved = NameWithoutReplacing(dir, at.c_str(), t.dir, t.at.c_str(), &takenBack);
        if (takenBack) ThrowOldNameStays(*takenBack, moved, source, destination);
    }
    if (moved == 0) return;
    if (moved != EXDEV) {
        if (moved == ENOENT && sourceIn && ::fstatat(dir, at.c_str(), &ss, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            throw GoneEntryError(source);
        Throw(moved, RenameFailurePath(moved, s, source, destination));
    }
    if (S_ISDIR(ss.st_mode)) Throw(EXDEV, source);

    // Across file systems: copy, then delete the source. Make sure first that
    // the source can go, so that a move never ends as a copy.
    const int access = sourceIn ? ::faccessat(dir, ".", W_OK | X_OK, 0)
                                : ::access(ParentOf(s).c_str(), W_OK | X_OK);
    if (access != 0) Throw(errno, source);
    CopyOutcome copied;
    CopyFile(source, t, routine, data, warning,
             replaceExisting && destinationExists ? ExistingTarget::Replace : ExistingTarget::Keep, &copied, sourceIn,
             replacing);
    // The name goes only while it still holds the file copied, unchanged: a
    // version another program saved under it meanwhile (an editor saves by
    // rename) is the user's, and stays beside the copy of the old one.
    int err = 0;
    if (StillLookedEntryAt(dir, at.c_str(), copied.Source)) {
        if (::unlinkat(dir, at.c_str(), 0) == 0) return;
        err = errno;
    } else if (errno != 0) {
        err = errno;
    } else {
        ThrowKeeping(EAGAIN, QStringLiteral("%1: 移動中に移動元が変更されたため、削除せずに残しました").arg(source),
                     QStringLiteral("変更前の内容のコピーを残しました"), destination, FailedBy::Program);
    }
    // The source stays, so the copy goes again, but only where that loses
    // nothing: not once it has replaced the old destination (which the user
    // chose to give up), not when the source has vanished meanwhile (the
    // copy may be all there is), and only while it is still the copy.
    const QString message = OsError(err, source).Message();
    if (copied.Replaced)
        ThrowKeeping(err, message, QStringLiteral("移動先は置き換え済みのため、コピーを残しました"), destination);
    if (err == ENOENT)
        ThrowKeeping(err, message, QStringLiteral("移動元が見当たらないため、コピーを残しました"), destination);
    ThrowAfterTakingBack(RemoveMadeFile(t.dir, t.at.c_str(), copied.Made), err, message,
                         QStringLiteral("移動先はコピーの後に変更されたため、削除せずに残しました"),
                         QStringLiteral("移動先のコピーを削除できませんでした"), destination);
}

void RenameNoReplace(const QString& oldPath, const QString& newPath)
{
    RenameNoReplaceAt(AT_FDCWD, ToNativeName(oldPath), oldPath, AT_FDCWD, ToNativeName(newPath), newPath);
}

void RenameNoReplaceIn(const OpenFolder& folder, const QString& oldName, const QString& newName)
{
    RenameNoReplaceAt(folder.Fd(), ToNativeName(oldName), folder.PathOf(oldName), folder.Fd(), ToNativeName(newName),
                      folder.PathOf(newName));
}

void RenameNoReplaceFrom(const OpenFolder& folder, const QString& name, const QString& newPath)
{
    RenameNoReplaceAt(folder.Fd(), ToNativeName(name), folder.PathOf(name), AT_FDCWD, ToNativeName(newPath), newPath);
}

void RenameNoReplaceFrom(const OpenFolder& folder, const QString& name, const OpenFolder& to, const QString& newName)
{
    RenameNoReplaceAt(folder.Fd(), ToNativeName(name), folder.PathOf(name), to.Fd(), ToNativeName(newName),
                      to.PathOf(newName));
}

void MakeDirectory(const QString& path)
{
    if (::mkdir(ToNativeName(path).c_str(), 0777) != 0) Throw(errno, path);
}

void MakeDirectoryLike(const QString& templateFolder, const QString& path)
{
    struct stat ts {};
    if (::stat(ToNativeName(templateFolder).c_str(), &ts) != 0) Throw(errno, templateFolder);
    const QString folder = WithoutTrailingSlashes(path);
    const QString parentPath = FolderPart(folder);
    // Made in the folder that holds it and given its mode through the
    // folder made, never through whatever its name holds by then.
    std::unique_ptr<OpenFolder> parent;
    try {
        parent = std::make_unique<OpenFolder>(parentPath, true);
    } catch (const OsError& e) {
        Throw(e.Errno(), path);
    }
    const mode_t mode = ts.st_mode & 07777;
    MakeFolderIn(*parent, LastPart(folder), path, &mode);
}

void MakeEmptyFile(const QString& path)
{
    const int fd = ::open(ToNativeName(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) Throw(errno, path);
    ::close(fd);
}

void DeleteFile(const QString& path)
{
    if (::unlink(ToNativeName(path).c_str()) != 0) Throw(errno, path);
}

void RemoveDirectory(const QString& path)
{
    if (::rmdir(ToNativeName(path).c_str()) != 0) Throw(errno, path);
}

namespace {

// The entry name of dir (AT_FDCWD: a path) held without following a link,
// with its look: a step on it then goes to that entry through the held
// descriptor, never to what the name holds by then (another program may
// have swapped in a link to one of the user's files). Throws OsError naming
// path.
class HeldEntry {
public:
    HeldEntry(int dir, const char* name, const QString& path) : path_(path)
    {
        fd_ = ::openat(dir, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd_ < 0) Throw(errno, path);
        if (::fstat(fd_, &looked_) != 0) {
            const int err = errno;
            ::close(fd_);
            Throw(err, path);
        }
    }
    ~HeldEntry() { ::close(fd_); }
    HeldEntry(const HeldEntry&) = delete;
    HeldEntry& operator=(const HeldEntry&) = delete;

    const struct stat& Looked() const { return looked_; }
    // The entry as it is now.
    struct stat Now() const
    {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) Throw(errno, path_);
        return st;
    }
    // The entry itself, for the calls that take a path: its entry in /proc
    // leads to it and nowhere else (a link held is the link, not its target).
    std::string Itself() const { return ProcPathOf(fd_); }

private:
    QString path_;
    int fd_ = -1;
    struct stat looked_ {};
};

// SetFileAttributes for name relative to dirfd (AT_FDCWD for a path); path
// names it in errors. The mode goes to the entry looked at, never through a
// link.
void SetAttributesAt(int dirfd, const char* name, const QString& path, std::uint32_t attributes)
{
    const HeldEntry entry(dirfd, name, path);
    const struct stat& st = entry.Looked();
    if (S_ISLNK(st.st_mode)) {
        // A link reads as its target does; it cannot be made read-only itself.
        struct stat target {};
        if ((attributes & 0x01) && (::fstatat(dirfd, name, &target, 0) != 0 || (target.st_mode & S_IWUSR)))
            throw OsError(OsError::WholeMessage{}, ENOTSUP,
                          path + QStringLiteral(": シンボリックリンクは読み取り専用にできません"));
        return;
    }
    const mode_t mode = st.st_mode & 07777;
    const mode_t wanted = (attributes & 0x01) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
    if (wanted != mode && ::chmod(entry.Itself().c_str(), wanted) != 0) Throw(errno, path);
}

} // namespace

void SetFileAttributes(const QString& path, std::uint32_t attributes)
{
    SetAttributesAt(AT_FDCWD, ToNativeName(path).c_str(), path, attributes);
}

void SetFileAttributesIn(const OpenFolder& folder, const QString& name, std::uint32_t attributes)
{
    SetAttributesAt(folder.Fd(), ToNativeName(name).c_str(), folder.PathOf(name), attributes);
}

void SetFolderTimes(const OpenFolder& folder, FILETIME64 lastAccessTime, FILETIME64 lastWriteTime)
{
    timespec times[2];
    times[0] = lastAccessTime ? TimespecFromFileTime(lastAccessTime) : timespec{0, UTIME_OMIT};
    times[1] = lastWriteTime ? TimespecFromFileTime(lastWriteTime) : timespec{0, UTIME_OMIT};
    if (::futimens(folder.Fd(), times) == 0) return;
    if (errno != EBADF) Throw(errno, folder.Path());
    // A folder held for the *at calls alone (one that may not be listed):
    // through its entry in /proc, which is that folder and no path.
    if (::utimensat(AT_FDCWD, ProcPathOf(folder.Fd()).c_str(), times, 0) != 0) Throw(errno, folder.Path());
}

namespace {

// SetLastWriteTime for name relative to dir (AT_FDCWD for a path); path
// names it in errors. The time goes to the entry looked at (a link itself,
// never its target), whatever the name holds by then.
void SetLastWriteTimeAt(int dir, const char* name, const QString& path, FILETIME64 time)
{
    const auto refuse = [&] {
        const QString shown = DateTimeFromFileTime(time).toLocalTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
        throw OsError(OsError::WholeMessage{}, EINVAL,
                      path + QStringLiteral(": このファイルシステムには設定できない日時です(%1)").arg(shown));
    };
    if (static_cast<std::int64_t>(time) < 0) refuse(); // before 1601
    const HeldEntry entry(dir, name, path);
    const std::string itself = entry.Itself();
    const timespec wanted = TimespecFromFileTime(time);
    const timespec times[2] = {{0, UTIME_OMIT}, wanted};
    if (::utimensat(AT_FDCWD, itself.c_str(), times, 0) != 0) Throw(errno, path);
    const struct stat after = entry.Now();
    // A file system stores a time beyond its range as its nearest limit, and
    // some keep only every other second: what differs by more was not set.
    const std::int64_t seconds = std::int64_t(after.st_mtim.tv_sec) - std::int64_t(wanted.tv_sec);
    if (seconds > -3 && seconds < 3) {
        const std::int64_t ns = seconds * 1000000000 + (after.st_mtim.tv_nsec - wanted.tv_nsec);
        if (ns > -2000000000 && ns < 2000000000) return;
    }
    const timespec back[2] = {{0, UTIME_OMIT}, entry.Looked().st_mtim};
    ::utimensat(AT_FDCWD, itself.c_str(), back, 0);
    refuse();
}

} // namespace

void SetLastWriteTime(const QString& path, FILETIME64 time)
{
    SetLastWriteTimeAt(AT_FDCWD, ToNativeName(path).c_str(), path, time);
}

void SetLastWriteTimeIn(const OpenFolder& folder, const QString& name, FILETIME64 time)
{
    SetLastWriteTimeAt(folder.Fd(), ToNativeName(name).c_str(), folder.PathOf(name), time);
}

QString TempPath()
{
    // A relative TMPDIR would move with the working folder, and one that
    // names no folder holds nothing: both fall back as an unset one does.
    const char* env = std::getenv("TMPDIR");
    struct stat st {};
    if (env && *env == '/' && ::stat(env, &st) == 0 && S_ISDIR(st.st_mode)) {
        return WithoutTrailingSlashes(FromNativeName(env));
    }
    return QStringLiteral("/tmp");
}

QString MakeTempDirectory(const QString& prefix, const QString& folder)
{
    QString base = folder.isEmpty() ? TempPath() : folder;
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    const std::string name = MakeUnderFreshName(
        ToNativeName(base + prefix), [](const std::string& fresh) { return ::mkdir(fresh.c_str(), 0700) == 0; });
    if (name.empty()) Throw(errno, folder.isEmpty() ? TempPath() : folder);
    return FromNativeName(name);
}

QString CanonicalPath(const QString& path)
{
    std::string head = ToNativeName(WithoutTrailingSlashes(path));
    std::string tail;
    for (;;) {
        if (char* real = ::realpath(head.c_str(), nullptr)) {
            std::string out(real);
            std::free(real);
            if (!tail.empty()) out = (out == "/" ? std::string() : out) + "/" + tail;
            return FromNativeName(out);
        }
        const size_t slash = head.find_last_of('/');
        if (slash == std::string::npos || head == "/") return path;
        const std::string part = head.substr(slash + 1);
        tail = tail.empty() ? part : part + "/" + tail;
        head = slash == 0 ? "/" : head.substr(0, slash);
    }
}

QString CopyExtendedAttributesTo(const QString& from, const OpenFolder& to)
{
    const int sfd = ::open(ToNativeName(from).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (sfd < 0) return {};
    const QString lost = CopyXattrs(sfd, to.Fd());
    ::close(sfd);
    return lost;
}

QString CopyExtendedAttributes(const QString& from, const QString& to)
{
    const int sfd = ::open(ToNativeName(from).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (sfd < 0) return {};
    const int dfd = ::open(ToNativeName(to).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    QString lost;
    if (dfd >= 0) {
        lost = CopyXattrs(sfd, dfd);
        ::close(dfd);
    }
    ::close(sfd);
    return lost;
}

} // namespace platform
