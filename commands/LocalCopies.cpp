#include "commands/LocalCopies.h"

#include "commands/DirSearch.h"
#include "foundation/Log.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/FindFile.h"
#include "platform/MadeFile.h"
#include "platform/NativeName.h"
#include "platform/OpenFolder.h"
#include "platform/PathParts.h"
#include "platform/ProgramTempFolder.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where a copy was made: the folder that holds it, by device and inode, and
// its name there. A path's text names one folder in many forms ("//t/a",
// "/t/./a"); the folder's identity is one. The name, not the file's own
// inode, marks the copy: an editor that saves through a new file renamed
// into place leaves another inode under it.
struct CopyPlace {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::string Name;
    auto operator<=>(const CopyPlace&) const = default;
};

// Every copy made, by place, as the program left it.
struct Record {
    std::mutex mutex;
    std::map<CopyPlace, platform::FileIdentity> made;
};

Record& Copies()
{
    static Record record;
    return record;
}

std::map<CopyPlace, platform::FileIdentity> Snapshot()
{
    Record& r = Copies();
    std::lock_guard lock(r.mutex);
    return r.made;
}

bool Made(const CopyPlace& place, platform::FileIdentity& identity)
{
    Record& r = Copies();
    std::lock_guard lock(r.mutex);
    const auto it = r.made.find(place);
    if (it == r.made.end())
        return false;
    identity = it->second;
    return true;
}

void Note(const CopyPlace& place, const platform::FileIdentity& identity)
{
    Record& r = Copies();
    std::lock_guard lock(r.mutex);
    r.made[place] = identity;
}

void Forget(const CopyPlace& place)
{
    Record& r = Copies();
    std::lock_guard lock(r.mutex);
    r.made.erase(place);
}

// The place of name in the open folder; false when the folder cannot tell
// its identity.
bool PlaceIn(int folder, const char* name, CopyPlace& place)
{
    struct stat st {};
    if (::fstat(folder, &st) != 0)
        return false;
    place = CopyPlace{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), name};
    return true;
}

// The folder that holds path, open, with path's place in it. Null, with
// errno, when that folder cannot be opened.
std::unique_ptr<platform::OpenFolder> HolderOf(const QString& path, CopyPlace& place)
{
    const qsizetype cut = path.lastIndexOf(u'/');
    try {
        auto holder = std::make_unique<platform::OpenFolder>(cut > 0 ? path.left(cut) : QStringLiteral("/"), true);
        place = CopyPlace{holder->Device(), holder->Inode(), platform::ToNativeName(path.mid(cut + 1))};
        return holder;
    } catch (const OsError& e) {
        errno = e.Errno();
        return nullptr;
    }
}

} // namespace

LocalCopyPlace::LocalCopyPlace(const QString& folder, const QString& relative, TLog* log)
    : folder_(folder), relative_(relative)
{
    const QString path = folder + relative;
    CopyPlace place;
    const std::unique_ptr<platform::OpenFolder> holder = HolderOf(path, place);
    if (!holder && (errno == ENOENT || errno == ENOTDIR))
        return;
    if (holder) {
        struct stat st {};
        if (::fstatat(holder->Fd(), place.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0
            && (errno == ENOENT || errno == ENOTDIR)) {
            Forget(place);
            return;
        }
        platform::FileIdentity made;
        if (Made(place, made)) {
            switch (platform::RemoveMadeFile(holder->Fd(), place.Name.c_str(), made)) {
            case platform::MadeFileRemoval::Removed:
            case platform::MadeFileRemoval::Gone:
                Forget(place);
                return;
            case platform::MadeFileRemoval::Failed:
                throw OsError(errno, path);
            case platform::MadeFileRemoval::Changed:
                break;
            }
        }
    }
    // Saved into, or not ours to judge: it stays where it is.
    kept_ = path;
    folder_ = platform::MakeTempDirectory(QStringLiteral("copy"), folder) + u'/';
    madeFolder_ = true;
    if (log)
        log->Info(QStringLiteral("変更されたコピーを残し、新しいコピーを別のフォルダに作ります: ") + kept_);
}

LocalCopyPlace::~LocalCopyPlace()
{
    if (!madeFolder_)
        return;
    try {
        DeleteTreeSilently(folder_);
    } catch (...) {
        // A folder that cannot be looked up any more: nothing more to do.
    }
}

void LocalCopyPlace::Done()
{
    madeFolder_ = false;
    const QString path = Path();
    try {
        platform::SetFileAttributes(path, platform::FILE_ATTRIBUTE_NORMAL);
    } catch (const OsError&) {
        // Still worth viewing.
    }
    CopyPlace place;
    const std::unique_ptr<platform::OpenFolder> holder = HolderOf(path, place);
    if (!holder)
        return;
    // A copy whose identity cannot be read is noted with none: it never
    // passes for the one made, so it is only ever kept or asked about.
    platform::FileIdentity identity;
    if (!platform::ReadIdentityAt(holder->Fd(), place.Name.c_str(), identity))
        identity = platform::FileIdentity{};
    Note(place, identity);
}

namespace {

std::string NativeFolderPrefix(const QString& folder)
{
    return platform::ToNativeName(platform::WithoutTrailingSlashes(folder)) + '/';
}

constexpr char kHandOverName[] = ".vesk2-copies";
// A record longer than this is no record of ours.
constexpr qint64 kHandOverLimit = 16 * 1024 * 1024;

QByteArray IdentityLine(const std::string& relative, const platform::FileIdentity& id)
{
    QByteArray line = QByteArray::fromStdString(relative).toHex();
    for (const qint64 n : {qint64(id.Device), qint64(id.Inode), qint64(id.Size), qint64(id.Changed.tv_sec),
                           qint64(id.Changed.tv_nsec), qint64(id.HasBirth), qint64(id.Born.tv_sec),
                           qint64(id.Born.tv_nsec), qint64(id.HandleType), qint64(id.HandleSize)})
        line += ' ' + QByteArray::number(n);
    line += ' ' + QByteArray(reinterpret_cast<const char*>(id.Handle), id.HandleSize).toHex() + '\n';
    return line;
}

// A relative path of one or more parts, none of them "." or "..".
bool StaysBelow(const std::string& relative)
{
    if (relative.empty() || relative.front() == '/' || relative.find('\0') != std::string::npos)
        return false;
    for (const QByteArray& part : QByteArray::fromStdString(relative).split('/'))
        if (part.isEmpty() || part == "." || part == "..")
            return false;
    return true;
}

bool ParseIdentityLine(const QByteArray& line, std::string& relative, platform::FileIdentity& id)
{
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() != 12)
        return false;
    relative = QByteArray::fromHex(fields[0]).toStdString();
    qint64 n[10];
    for (int i = 0; i < 10; ++i) {
        bool ok = false;
        n[i] = fields[i + 1].toLongLong(&ok);
        if (!ok)
            return false;
    }
    const QByteArray handle = QByteArray::fromHex(fields[11]);
    if (!StaysBelow(relative) || n[9] < 0 || n[9] > platform::FileIdentity::kHandleRoom || handle.size() != n[9])
        return false;
    id = platform::FileIdentity{};
    id.Device = dev_t(n[0]);
    id.Inode = ino_t(n[1]);
    id.Size = n[2];
    id.Changed = timespec{time_t(n[3]), long(n[4])};
    id.HasBirth = n[5] != 0;
    id.Born = timespec{time_t(n[6]), long(n[7])};
    id.HandleType = int(n[8]);
    id.HandleSize = unsigned(n[9]);
    std::memcpy(id.Handle, handle.constData(), size_t(handle.size()));
    return true;
}

// Reads the record handed on into below (path below the folder, identity);
// false when there is none or it cannot be read whole. Earlier builds wrote
// the same lines.
bool ReadHandedRecord(const std::string& prefix, std::map<std::string, platform::FileIdentity>& below)
{
    const int fd = ::open((prefix + kHandOverName).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    QFile file;
    struct stat st {};
    const bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && st.st_size <= kHandOverLimit && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    if (!ours) {
        ::close(fd);
        return false;
    }
    const QByteArray text = file.read(kHandOverLimit + 1);
    if (text.size() > kHandOverLimit || (!text.isEmpty() && !text.endsWith('\n')))
        return false;
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        std::string relative;
        platform::FileIdentity id;
        if (!ParseIdentityLine(line, relative, id))
            return false;
        below[relative] = id;
    }
    return true;
}

// The copy noted at the place of f; null for any other file.
const platform::FileIdentity* NotedAs(const std::map<CopyPlace, platform::FileIdentity>& made,
                                      const platform::TempFile& f)
{
    CopyPlace place;
    if (!PlaceIn(f.Folder, f.Name, place))
        return nullptr;
    const auto it = made.find(place);
    return it == made.end() ? nullptr : &it->second;
}

// Removes f when the user answered to remove it: it is still the very file
// named in the question, unchanged since.
bool RemovedAsAnswered(const platform::TempFile& f, const ChangedCopies& answered)
{
    platform::FileIdentity now;
    if (!platform::ReadIdentityAt(f.Folder, f.Name, now) || now.Inode == 0)
        return false;
    for (const ChangedCopy& c : answered)
        if (c.Seen == now)
            return ::unlinkat(f.Folder, f.Name, 0) == 0 || errno == ENOENT;
    return false;
}

} // namespace

ChangedCopies ChangedLocalCopies(const QString& folder)
{
    const std::map<CopyPlace, platform::FileIdentity> made = Snapshot();
    ChangedCopies changed;
    if (made.empty())
        return changed;
    platform::LookThroughProgramTempFolder(folder, [&](const platform::TempFile& f) {
        const platform::FileIdentity* noted = NotedAs(made, f);
        if (!noted)
            return;
        platform::FileIdentity now;
        if (!platform::ReadIdentityAt(f.Folder, f.Name, now) && (errno == ENOENT || errno == ENOTDIR))
            return;
        if (!platform::ProvablyUnchanged(*noted, now))
            changed.push_back(ChangedCopy{f.Path, now});
    });
    std::sort(changed.begin(), changed.end(),
              [](const ChangedCopy& a, const ChangedCopy& b) { return a.Path < b.Path; });
    return changed;
}

QStringList RemoveTempFolderKeepingChanged(const QString& folder, const ChangedCopies& removeAnyway)
{
    const std::map<CopyPlace, platform::FileIdentity> made = Snapshot();
    QStringList kept;
    const auto remove = [&](const platform::TempFile& f) {
        CopyPlace place;
        if (!PlaceIn(f.Folder, f.Name, place)) {
            kept << f.Path;
            return false;
        }
        const auto it = made.find(place);
        if (it == made.end())
            return ::unlinkat(f.Folder, f.Name, 0) == 0 || errno == ENOENT;
        switch (platform::RemoveMadeFile(f.Folder, f.Name, it->second)) {
        case platform::MadeFileRemoval::Removed:
        case platform::MadeFileRemoval::Gone:
            Forget(place);
            return true;
        case platform::MadeFileRemoval::Failed:
            kept << f.Path;
            return false;
        case platform::MadeFileRemoval::Changed:
            break;
        }
        if (RemovedAsAnswered(f, removeAnyway)) {
            Forget(place);
            return true;
        }
        kept << f.Path;
        return false;
    };
    try {
        platform::RemoveProgramTempFolder(folder, remove);
    } catch (...) {
        // Whatever is left stays.
    }
    return kept;
}

void HandOnLocalCopies(const QString& folder)
{
    const std::map<CopyPlace, platform::FileIdentity> made = Snapshot();
    QByteArray text;
    const bool looked = platform::LookThroughProgramTempFolder(folder, [&](const platform::TempFile& f) {
        if (const platform::FileIdentity* noted = NotedAs(made, f))
            text += IdentityLine(f.Relative, *noted);
    });
    // Without a record the next instance asks about every file.
    if (!looked)
        return;
    const std::string prefix = NativeFolderPrefix(folder);
    const int fd = ::open((prefix + kHandOverName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    if (!written)
        ::unlink((prefix + kHandOverName).c_str());
}

void TakeOverLocalCopies(const QString& folder)
{
    const std::string prefix = NativeFolderPrefix(folder);
    std::map<std::string, platform::FileIdentity> handed;
    const bool recorded = ReadHandedRecord(prefix, handed);
    ::unlink((prefix + kHandOverName).c_str());
    int noted = 0;
    platform::LookThroughProgramTempFolder(folder, [&](const platform::TempFile& f) {
        CopyPlace place;
        if (noted >= 100000 || std::strcmp(f.Name, platform::kProgramTempMarker) == 0
            || f.Relative == kHandOverName || !PlaceIn(f.Folder, f.Name, place))
            return;
        if (recorded) {
            const auto it = handed.find(f.Relative);
            if (it != handed.end()) {
                Note(place, it->second);
                ++noted;
            }
            return;
        }
        // Without the record every file may hold the user's work: each is
        // noted with no identity, so the quit asks before it goes.
        struct stat st {};
        if (::fstatat(f.Folder, f.Name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st.st_mode)) {
            Note(place, platform::FileIdentity{});
            ++noted;
        }
    });
}

void ForgetLocalCopies()
{
    Record& r = Copies();
    std::lock_guard lock(r.mutex);
    r.made.clear();
}
