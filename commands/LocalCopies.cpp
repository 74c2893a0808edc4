#include "commands/LocalCopies.h"

#include "commands/DirSearch.h"
#include "foundation/Log.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/FindFile.h"
#include "platform/MadeFile.h"
#include "platform/NativeName.h"
#include "platform/ProgramTempFolder.h"

#include <QDirIterator>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every copy made, by native path, as the program left it.
struct Record {
    std::mutex mutex;
    std::map<std::string, platform::FileIdentity> made;
};

Record& Copies()
{
    static Record record;
    return record;
}

bool Made(const std::string& path, platform::FileIdentity& identity)
{
    Record& r = Copies();
    std::lock_guard lock(r.mutex);
    const auto it = r.made.find(path);
    if (it == r.made.end())
        return false;
    identity = it->second;
    return true;
}

void Forget(const std::string& path)
{
    Record& r = Copies();
    std::lock_guard lock(r.mutex);
    r.made.erase(path);
}

} // namespace

LocalCopyPlace::LocalCopyPlace(const QString& folder, const QString& relative, TLog* log)
    : folder_(folder), relative_(relative)
{
    const QString path = folder + relative;
    const std::string native = platform::ToNativeName(path);
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        Forget(native);
        return;
    }
    platform::FileIdentity made;
    if (Made(native, made)) {
        switch (platform::RemoveMadeFile(AT_FDCWD, native.c_str(), made)) {
        case platform::MadeFileRemoval::Removed:
        case platform::MadeFileRemoval::Gone:
            Forget(native);
            return;
        case platform::MadeFileRemoval::Failed:
            throw OsError(errno, path);
        case platform::MadeFileRemoval::Changed:
            break;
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
    const std::string native = platform::ToNativeName(path);
    // A copy whose identity cannot be read is noted with none: it never
    // passes for the one made, so it is only ever kept or asked about.
    platform::FileIdentity identity;
    if (!platform::ReadIdentityAt(AT_FDCWD, native.c_str(), identity))
        identity = platform::FileIdentity{};
    Record& r = Copies();
    std::lock_guard lock(r.mutex);
    r.made[native] = identity;
}

namespace {

std::string NativeFolderPrefix(const QString& folder)
{
    std::string prefix = platform::ToNativeName(folder);
    while (prefix.size() > 1 && prefix.back() == '/')
        prefix.pop_back();
    return prefix + '/';
}

// The copies noted below folder, by native path.
std::map<std::string, platform::FileIdentity> CopiesBelow(const QString& folder)
{
    const std::string prefix = NativeFolderPrefix(folder);
    std::map<std::string, platform::FileIdentity> below;
    Record& r = Copies();
    std::lock_guard lock(r.mutex);
    for (const auto& [path, identity] : r.made)
        if (path.compare(0, prefix.size(), prefix) == 0)
            below.emplace(path, identity);
    return below;
}

void Note(const std::string& path, const platform::FileIdentity& identity)
{
    Record& r = Copies();
    std::lock_guard lock(r.mutex);
    r.made[path] = identity;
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

// Reads the record handed on into below (relative path, identity); false
// when there is none or it cannot be read whole.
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
        below[prefix + relative] = id;
    }
    return true;
}

} // namespace

QStringList ChangedLocalCopies(const QString& folder)
{
    QStringList changed;
    for (const auto& [path, made] : CopiesBelow(folder)) {
        platform::FileIdentity now;
        if (!platform::ReadIdentityAt(AT_FDCWD, path.c_str(), now) && (errno == ENOENT || errno == ENOTDIR))
            continue;
        if (!platform::ProvablyUnchanged(made, now))
            changed << platform::FromNativeName(path);
    }
    return changed;
}

QStringList RemoveTempFolderKeepingChanged(const QString& folder, const QStringList& removeAnyway)
{
    const std::map<std::string, platform::FileIdentity> made = CopiesBelow(folder);
    QStringList kept;
    const auto remove = [&](int dir, const char* name, const QString& path) {
        const std::string native = platform::ToNativeName(path);
        const auto it = made.find(native);
        if (it == made.end())
            return ::unlinkat(dir, name, 0) == 0 || errno == ENOENT;
        switch (platform::RemoveMadeFile(dir, name, it->second)) {
        case platform::MadeFileRemoval::Removed:
        case platform::MadeFileRemoval::Gone:
            Forget(native);
            return true;
        case platform::MadeFileRemoval::Failed:
            kept << path;
            return false;
        case platform::MadeFileRemoval::Changed:
            break;
        }
        if (removeAnyway.contains(path) && (::unlinkat(dir, name, 0) == 0 || errno == ENOENT)) {
            Forget(native);
            return true;
        }
        kept << path;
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
    const std::string prefix = NativeFolderPrefix(folder);
    QByteArray text;
    for (const auto& [path, made] : CopiesBelow(folder))
        text += IdentityLine(path.substr(prefix.size()), made);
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
    std::map<std::string, platform::FileIdentity> below;
    if (!ReadHandedRecord(prefix, below)) {
        // Without the record every file may hold the user's work: each is
        // noted with no identity, so the quit asks before it goes.
        below.clear();
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        for (int n = 0; it.hasNext() && n < 100000; ++n) {
            const QString path = it.next();
            if (!it.fileInfo().isSymLink() && it.fileName() != QLatin1String(platform::kProgramTempMarker))
                below[platform::ToNativeName(path)] = platform::FileIdentity{};
        }
    }
    ::unlink((prefix + kHandOverName).c_str());
    for (const auto& [path, identity] : below)
        Note(path, identity);
}

void ForgetLocalCopies()
{
    Record& r = Copies();
    std::lock_guard lock(r.mutex);
    r.made.clear();
}
