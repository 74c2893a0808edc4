#include "platform/ProgramTempFolder.h"

#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/LookedEntry.h"
#include "platform/MadeFile.h"
#include "platform/NativeName.h"
#include "platform/OpenFolder.h"
#include "platform/PathParts.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

struct OwnFolder {
    LookedEntry Id;
    QString Token;
};

// The folders of the program's own that this process knows.
class OwnFolders {
public:
    void Add(const LookedEntry& id, const QString& token)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        Forget(id);
        folders_.push_back(OwnFolder{id, token});
    }
    void Remove(const LookedEntry& id)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        Forget(id);
    }
    QString TokenOf(const LookedEntry& id) const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const OwnFolder& f : folders_)
            if (IsSameEntry(f.Id, id))
                return f.Token;
        return {};
    }

private:
    void Forget(const LookedEntry& id)
    {
        std::erase_if(folders_, [&](const OwnFolder& f) { return IsSameEntry(f.Id, id); });
    }
    mutable std::mutex mutex_;
    std::vector<OwnFolder> folders_;
};

OwnFolders& Known()
{
    static OwnFolders folders;
    return folders;
}

// The native path without trailing "/": with one, a link as the last part
// would be followed.
std::string NativeFolder(const QString& path)
{
    return ToNativeName(WithoutTrailingSlashes(path));
}

QString NewToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString token;
    for (const quint32 w : words)
        token += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    return token;
}

QByteArray MarkerText(const QString& token)
{
    return token.toLatin1() + '\n';
}

// Whether path names its folder through no link: the path resolved once is
// the path itself, cleaned ("a/LINK/." resolves elsewhere).
bool ReachedWithoutLinks(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString resolved = QFileInfo(absolute).canonicalFilePath();
    return !resolved.isEmpty() && resolved == absolute;
}

// Opens path as a folder of this user's with mode 0700, never through a
// link; -1 for any other. The proof then reads the marker through this
// descriptor, so a folder swapped in under the path meanwhile cannot lend
// its marker to another.
int OpenOwnFolder(const QString& path, LookedEntry& id)
{
    if (path.isEmpty())
        return -1;
    const int fd = ::open(NativeFolder(path).c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700) {
        ::close(fd);
        return -1;
    }
    id = LookedAt(st);
    return fd;
}

// The folder's marker is a file of this user's holding exactly the token.
bool MarkerHolds(int folderFd, const QString& token)
{
    if (token.isEmpty())
        return false;
    const int fd = ::openat(folderFd, kProgramTempMarker, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const QByteArray expected = MarkerText(token);
    QByteArray text(expected.size() + 1, '\0');
    struct stat st {};
    bool holds = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
    if (holds) {
        const ssize_t n = ::read(fd, text.data(), text.size());
        holds = n == expected.size() && text.left(n) == expected;
    }
    ::close(fd);
    return holds;
}

// The token of a folder of the program's own that passes the proof, with
// the folder's identity; empty for any other.
QString ProvenToken(const QString& path, LookedEntry& id)
{
    const int fd = OpenOwnFolder(path, id);
    if (fd < 0)
        return {};
    QString token = Known().TokenOf(id);
    if (!MarkerHolds(fd, token))
        token.clear();
    ::close(fd);
    return token;
}

// The listing of the open folder fd through a descriptor of its own, so
// that fd stays as it is; null when it cannot be read.
DIR* ListingOfOpenFolder(int fd)
{
    const int listFd = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return nullptr;
    DIR* dir = ::fdopendir(listFd);
    if (!dir)
        ::close(listFd);
    return dir;
}

// Whether the open folder fd lists nothing but "." and "..".
bool HoldsNothing(int fd)
{
    DIR* dir = ListingOfOpenFolder(fd);
    if (!dir)
        return false;
    bool empty = true;
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    empty = empty && errno == 0;
    ::closedir(dir);
    return empty;
}

// The folder name (one part), just made in parent by this process, held: it
// must be what the make left there, a real folder (no link followed) on
// parent's file system, this user's and empty. Anything else (a folder with
// the user's files moved in under the name meanwhile, a link, another
// user's folder) is refused with nothing of it touched. An empty folder of
// the user's moved in cannot be told from the one made; it holds nothing
// to lose.
std::unique_ptr<OpenFolder> HoldMadeFolder(const OpenFolder& parent, const std::string& name, const QString& path)
{
    std::unique_ptr<OpenFolder> made;
    try {
        made = std::make_unique<OpenFolder>(parent, FromNativeName(name), path, false);
    } catch (const OsError& e) {
        if (e.Errno() != ENOENT && e.Errno() != ELOOP && e.Errno() != ENOTDIR)
            throw;
    }
    struct stat st {};
    if (!made || ::fstat(made->Fd(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || st.st_dev != parent.Looked().Device || !HoldsNothing(made->Fd()))
        throw ChangedEntryError(path, ChangedEntryError::MadeReason());
    return made;
}

// Writes the marker holding token into the folder held; false with errno
// set when it cannot be written whole.
bool WriteMarker(const OpenFolder& folder, const QString& token)
{
    const int fd = ::openat(folder.Fd(), kProgramTempMarker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray text = MarkerText(token);
    const bool written = ::write(fd, text.constData(), text.size()) == text.size();
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        if (!written)
            errno = writeError;
        return false;
    }
    return true;
}

// Makes <parent>/<prefix>XXXXXX as MakeProgramTempFolder says, held: the
// folder is marked and taken as the program's own through the descriptor
// that held it when it proved to be the one made.
std::unique_ptr<OpenFolder> MakeOwnFolder(const QString& parent, const QString& prefix)
{
    QString folder = WithoutTrailingSlashes(parent.isEmpty() ? TempPath() : parent);
    // Made where no link leads, so that a restart can hand it on.
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    if (!resolved.isEmpty())
        folder = resolved;
    const OpenFolder held(folder, true);
    // Owner-only from the start: nobody else works in it meanwhile.
    const std::string name = MakeUnderFreshName(
        ToNativeName(prefix), [&](const std::string& fresh) { return ::mkdirat(held.Fd(), fresh.c_str(), 0700) == 0; });
    if (name.empty())
        ThrowLastOsError(folder);
    const QString path = held.PathOf(FromNativeName(name));
    std::unique_ptr<OpenFolder> made = HoldMadeFolder(held, name, path);
    const auto fail = [&](int err) {
        ::unlinkat(made->Fd(), kProgramTempMarker, 0);
        if (NameHoldsEntry(held.Fd(), name.c_str(), made->Fd()))
            ::unlinkat(held.Fd(), name.c_str(), AT_REMOVEDIR);
        throw OsError(err, path);
    };
    // Owner-only whatever the umask took away: the proof asks for 0700.
    if (::fchmod(made->Fd(), 0700) != 0)
        fail(errno);
    const QString token = NewToken();
    if (!WriteMarker(*made, token))
        fail(errno);
    // Taken only while the name still holds it: every later step finds it
    // by its path.
    if (!NameHoldsEntry(held.Fd(), name.c_str(), made->Fd())) {
        ::unlinkat(made->Fd(), kProgramTempMarker, 0);
        throw ChangedEntryError(path, ChangedEntryError::MadeReason());
    }
    Known().Add(made->Looked(), token);
    return made;
}

} // namespace

QString MakeProgramTempFolder(const QString& parent, const QString& prefix)
{
    return MakeOwnFolder(parent, prefix)->Path();
}

bool AdoptProgramTempFolder(const QString& path, const QString& token)
{
    if (!ReachedWithoutLinks(path))
        return false;
    LookedEntry id;
    const int fd = OpenOwnFolder(path, id);
    if (fd < 0)
        return false;
    const bool proven = MarkerHolds(fd, token);
    ::close(fd);
    if (proven)
        Known().Add(id, token);
    return proven;
}

QString ProgramTempFolderToken(const QString& path)
{
    LookedEntry id;
    return ProvenToken(path, id);
}

bool IsProgramTempFolder(const QString& path)
{
    return !ProgramTempFolderToken(path).isEmpty();
}

namespace {

// Which folder took the place of which (clean paths), for every holder of
// the first one's path.
struct Successors {
    std::mutex mutex;
    std::map<QString, QString> next;
};

Successors& Replaced()
{
    static Successors successors;
    return successors;
}

// path (clean) and the folders that took its place in turn, the one that
// stands for it now last; the lock is held.
QStringList LineOf(const Successors& s, const QString& path)
{
    QStringList line{QDir::cleanPath(path)};
    // Each name is made once, exclusively; the bound only guards the loop.
    for (size_t steps = 0; steps < s.next.size(); ++steps) {
        const auto it = s.next.find(line.last());
        if (it == s.next.end())
            break;
        line << it->second;
    }
    return line;
}

// The folder of the program's own at path, held, the proof read through the
// descriptor held; null for any other folder.
std::unique_ptr<OpenFolder> HoldIfProven(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    std::unique_ptr<OpenFolder> held;
    try {
        held = std::make_unique<OpenFolder>(FromNativeName(NativeFolder(path)), false);
    } catch (const OsError&) {
        return nullptr;
    }
    struct stat st {};
    if (::fstat(held->Fd(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & 07777) != 0700 || !MarkerHolds(held->Fd(), Known().TokenOf(LookedAt(st))))
        return nullptr;
    return held;
}

} // namespace

std::unique_ptr<OpenFolder> HoldProgramTempFolder(const QString& path)
{
    if (path.isEmpty())
        throw Exception(QStringLiteral("一時フォルダがありません"));
    Successors& s = Replaced();
    const std::lock_guard<std::mutex> lock(s.mutex);
    const QString current = LineOf(s, path).last();
    if (std::unique_ptr<OpenFolder> held = HoldIfProven(current))
        return held;
    // A fresh name, where the old one was: never the old name itself.
    std::unique_ptr<OpenFolder> fresh;
    try {
        fresh = MakeOwnFolder(QFileInfo(current).path(), QStringLiteral("vesk2"));
    } catch (const OsError&) {
        fresh = MakeOwnFolder(QString(), QStringLiteral("vesk2"));
    }
    s.next.erase(fresh->Path());
    s.next[current] = fresh->Path();
    return fresh;
}

QStringList ProgramTempFoldersFor(const QString& path)
{
    Successors& s = Replaced();
    const std::lock_guard<std::mutex> lock(s.mutex);
    QStringList line = LineOf(s, path);
    line.first() = path;
    return line;
}

bool IsInFolder(const OpenFolder& folder, const QString& path)
{
    QString base = folder.Path();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    if (!path.startsWith(base))
        return false;
    const QStringList parts = path.mid(base.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    for (const QString& part : parts)
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    int fd = folder.Fd();
    int owned = -1;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const int next = ::openat(fd, ToNativeName(parts[i]).c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (owned >= 0)
            ::close(owned);
        if (next < 0)
            return false;
        fd = owned = next;
    }
    struct stat below {};
    struct stat byPath {};
    const bool same = ::fstatat(fd, ToNativeName(parts.last()).c_str(), &below, AT_SYMLINK_NOFOLLOW) == 0
        && ::lstat(ToNativeName(base + parts.join(QLatin1Char('/'))).c_str(), &byPath) == 0
        && below.st_dev == byPath.st_dev && below.st_ino == byPath.st_ino;
    if (owned >= 0)
        ::close(owned);
    return same;
}

namespace {

enum class WalkAct { Look, Remove };

// Walks the open folder fd (its path is path, its place below the temporary
// folder relative: empty or ending with "/"), never leaving it: each folder
// inside is opened from fd without following a link. Each file goes to
// onFile; removing, each folder emptied goes too. True when everything in
// it went.
bool WalkFolder(int fd, const QString& path, const std::string& relative, const TempFileRemover& onFile, WalkAct act,
                int depth)
{
    DIR* dir = ListingOfOpenFolder(fd);
    if (!dir)
        return false;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    bool emptied = true;
    for (const std::string& name : names) {
        const QString child = path + QLatin1Char('/') + FromNativeName(name);
        const std::string childRelative = relative + name;
        struct stat st {};
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            emptied = emptied && errno == ENOENT;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // Deep enough for any copy; a deeper tree stays.
            const int sub = depth < 256 ? ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
            if (sub < 0) {
                emptied = false;
                continue;
            }
            const bool subEmptied = WalkFolder(sub, child, childRelative + '/', onFile, act, depth + 1);
            ::close(sub);
            if (act == WalkAct::Look || !subEmptied
                || (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT))
                emptied = false;
            continue;
        }
        emptied = onFile(TempFile{fd, name.c_str(), childRelative, child}) && emptied;
    }
    return emptied;
}

// The folder of the program's own at path, open for its listing, with its
// identity and its path in clean form; -1 for any other folder.
int OpenProvenFolder(const QString& path, LookedEntry& id, QString& clean)
{
    const int pathFd = OpenOwnFolder(path, id);
    if (pathFd < 0)
        return -1;
    const QString token = Known().TokenOf(id);
    const int fd = MarkerHolds(pathFd, token) ? ::openat(pathFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    ::close(pathFd);
    clean = QDir::cleanPath(QFileInfo(FromNativeName(NativeFolder(path))).absoluteFilePath());
    return fd;
}

} // namespace

bool RemoveProgramTempFolder(const QString& path, const TempFileRemover& remove)
{
    LookedEntry id;
    QString folder;
    const int fd = OpenProvenFolder(path, id, folder);
    if (fd < 0)
        return false;
    const TempFileRemover unlink = [](const TempFile& f) {
        return ::unlinkat(f.Folder, f.Name, 0) == 0 || errno == ENOENT;
    };
    const bool emptied = WalkFolder(fd, folder, std::string(), remove ? remove : unlink, WalkAct::Remove, 0);
    ::close(fd);
    if (!emptied)
        return false;
    // The folder itself goes from its parent, only while the name there is
    // still the folder proven.
    const QFileInfo info(folder);
    const int parentFd = ::open(ToNativeName(info.absolutePath()).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return false;
    const std::string name = ToNativeName(info.fileName());
    struct stat st {};
    const bool same = ::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && IsSameEntry(st, id);
    const bool removed = same && ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0;
    ::close(parentFd);
    if (!removed)
        return false;
    Known().Remove(id);
    return true;
}

bool LookThroughProgramTempFolder(const QString& path, const std::function<void(const TempFile& file)>& look)
{
    LookedEntry id;
    QString folder;
    const int fd = OpenProvenFolder(path, id, folder);
    if (fd < 0)
        return false;
    WalkFolder(
        fd, folder, std::string(),
        [&look](const TempFile& f) {
            look(f);
            return false;
        },
        WalkAct::Look, 0);
    ::close(fd);
    return true;
}

} // namespace platform
