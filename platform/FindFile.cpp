#include "platform/FindFile.h"

#include "platform/NativeName.h"
#include "platform/PathParts.h"
#include "platform/SpreadWork.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

timespec ToTimespec(const struct statx_timestamp& t)
{
    timespec ts{};
    ts.tv_sec = t.tv_sec;
    ts.tv_nsec = t.tv_nsec;
    return ts;
}

// The same test on a native name, before it is converted.
bool IsHiddenNativeName(const char* n)
{
    return n[0] == '.' && n[1] != 0 && !(n[1] == '.' && n[2] == 0);
}

// statx relative to dirfd (AT_FDCWD for a path), not following links; all
// but the name. sizesOnly asks for the type, mode and size alone and leaves
// the times and the owner 0. out is untouched on failure.
bool FillFromStatx(int dirfd, const char* name, bool hidden, FindData& out, bool sizesOnly = false)
{
    struct statx sx {};
    // The inode and the modification and change times as well for the look
    // an act checks.
    const unsigned mask = sizesOnly ? STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_INO | STATX_MTIME | STATX_CTIME
                                    : STATX_BASIC_STATS | STATX_BTIME;
    if (::statx(dirfd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &sx) != 0)
        return false;
    out.Mode = sx.stx_mode;
    out.Looked = LookedAt(sx);
    out.Gone = false;
    if (sizesOnly) {
        out.Uid = out.Gid = 0;
        out.LastWriteTime = out.LastAccessTime = out.CreationTime = 0;
    } else {
        out.Uid = sx.stx_uid;
        out.Gid = sx.stx_gid;
        out.LastWriteTime = FileTimeFromTimespec(ToTimespec(sx.stx_mtime));
        out.LastAccessTime = FileTimeFromTimespec(ToTimespec(sx.stx_atime));
        out.CreationTime = (sx.stx_mask & STATX_BTIME) ? FileTimeFromTimespec(ToTimespec(sx.stx_btime))
                                                       : out.LastWriteTime;
    }
    std::uint32_t attr = 0;
    mode_t mode = sx.stx_mode;
    std::uint64_t size = sx.stx_size;
    if (S_ISLNK(mode)) {
        attr |= FILE_ATTRIBUTE_REPARSE_POINT;
        struct stat target {};
        if (::fstatat(dirfd, name, &target, 0) == 0) {
            mode = target.st_mode;
            size = static_cast<std::uint64_t>(target.st_size);
        } else {
            size = 0; // dangling link
        }
    }
    if (S_ISDIR(mode)) {
        attr |= FILE_ATTRIBUTE_DIRECTORY;
        size = 0;
    }
    if (!(mode & S_IWUSR)) attr |= FILE_ATTRIBUTE_READONLY;
    if (hidden)
        attr |= FILE_ATTRIBUTE_HIDDEN;
    if (attr == 0) attr = FILE_ATTRIBUTE_NORMAL;
    out.Attributes = attr;
    out.Size = size;
    return true;
}

// An entry whose look-up failed: gone since the listing (passed over), or
// there but out of reach (a folder whose names can be read but not
// searched), which leaves the listing incomplete.
bool Unreachable(int err)
{
    return err != ENOENT && err != ENOTDIR;
}

QString BaseName(const QString& path)
{
    return LastPart(WithoutTrailingSlashes(path));
}

} // namespace

bool IsHiddenName(const QString& name)
{
    return name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") && name != QLatin1String("..");
}

bool GetFindData(const QString& path, FindData& out)
{
    const std::string native = ToNativeName(path);
    // The system reads a path up to its first NUL: the rest would name
    // another file.
    if (native.find('\0') != std::string::npos) {
        errno = EINVAL;
        return false;
    }
    QString name = BaseName(path);
    if (!FillFromStatx(AT_FDCWD, native.c_str(), IsHiddenName(name), out))
        return false;
    out.Name = std::move(name);
    return true;
}

bool GetFindDataAt(int folder, const QString& name, FindData& out)
{
    const std::string native = ToNativeName(name);
    if (native.find('\0') != std::string::npos || native.find('/') != std::string::npos) {
        errno = EINVAL;
        return false;
    }
    if (!FillFromStatx(folder, native.c_str(), IsHiddenName(name), out)) return false;
    out.Name = name;
    return true;
}

std::uint32_t GetFileAttributes(const QString& path)
{
    FindData fd;
    return GetFindData(path, fd) ? fd.Attributes : INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const QString& path)
{
    FindData fd;
    return GetFindData(path, fd) && fd.IsDirectory();
}

struct DirectoryReader::Impl {
    DIR* dir = nullptr;
    bool includeDots = false;
    std::string folder;                // native path, for a detached reader
    int lookupFd = -1;                 // else the folder's descriptor (not owned)
    bool detached = false;
    std::vector<std::string> pending;  // names left after Detach
    std::vector<unsigned char> pendingTypes; // their d_type, same order
    size_t next = 0;
    bool namesOnly = false;
    bool sizesOnly = false;
    bool parallel = false;
    bool namingGone = false;
    // Parallel look-ups: the records of one batch, handed out in order, and
    // the read error that ended the names (given once the batch is out).
    std::vector<FindData> batch;
    std::vector<char> batchFound;
    size_t batchNext = 0;
    int batchError = 0;
    bool namesEnded = false;
    // The first entry that was listed but could not be looked up: the
    // listing ends with it once every other entry is out.
    int unreachable = 0;

    // Remembers a failed look-up (errno err) that is not a vanished entry.
    void NoteLookupFailure(int err)
    {
        if (unreachable == 0 && Unreachable(err)) unreachable = err;
    }
    // A vanished entry (look-up errno err) handed out when asked for.
    bool HandOutGone(int err, const std::string& name, unsigned char type, FindData& out) const;
    // The end of the names: errno 0, or the first unreachable entry's error.
    bool End()
    {
        errno = unreachable;
        return false;
    }

    // Names still to come, from the folder or from a detached reader.
    bool NextName(std::string& name, unsigned char& type, int& err);
    bool NextBatched(FindData& out);
};

namespace {

// The names-only entry: false when the type is unknown and a look-up is needed.
bool FillFromType(unsigned char type, const QString& displayName, FindData& out)
{
    if (type == DT_UNKNOWN) return false;
    out = FindData();
    out.Name = displayName;
    std::uint32_t attr = 0;
    if (type == DT_DIR) attr |= FILE_ATTRIBUTE_DIRECTORY;
    if (type == DT_LNK) attr |= FILE_ATTRIBUTE_REPARSE_POINT;
    if (IsHiddenName(displayName))
        attr |= FILE_ATTRIBUTE_HIDDEN;
    out.Attributes = attr ? attr : FILE_ATTRIBUTE_NORMAL;
    return true;
}

} // namespace

bool DirectoryReader::Impl::HandOutGone(int err, const std::string& name, unsigned char type, FindData& out) const
{
    if (!namingGone || Unreachable(err)) return false;
    const QString shown = FromNativeName(name);
    if (!FillFromType(type, shown, out)) {
        out = FindData();
        out.Name = shown;
        out.Attributes = IsHiddenName(shown) ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL;
    }
    out.Gone = true;
    errno = 0;
    return true;
}

namespace {
bool IsDotName(const char* n)
{
    return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0));
}
} // namespace

bool DirectoryReader::Impl::NextName(std::string& name, unsigned char& type, int& err)
{
    err = 0;
    if (detached) {
        if (next >= pending.size()) return false;
        type = pendingTypes[next];
        name = std::move(pending[next++]);
        return true;
    }
    if (!dir) {
        err = EBADF;
        return false;
    }
    for (;;) {
        errno = 0;
        dirent* e = ::readdir(dir);
        if (!e) {
            err = errno;
            return false;
        }
        if (IsDotName(e->d_name) && !includeDots) continue;
        name.assign(e->d_name);
        type = e->d_type;
        return true;
    }
}

bool DirectoryReader::Impl::NextBatched(FindData& out)
{
    // Enough names per batch to keep the threads busy, few enough that the
    // first rows are not held back and the records held stay small.
    constexpr size_t kBatch = 8192;
    constexpr size_t kChunk = 256;
    for (;;) {
        while (batchNext < batch.size()) {
            const size_t i = batchNext++;
            if (!batchFound[i]) continue; // gone between listing and look-up
            out = std::move(batch[i]);
            errno = 0;
            return true;
        }
        if (namesEnded) {
            // A read error cut the names short; else the listing ends with
            // an entry it could not look up, if any.
            errno = batchError != 0 ? batchError : unreachable;
            batchError = 0;
            return false;
        }
        std::vector<std::string> names;
        std::vector<unsigned char> nameTypes;
        names.reserve(kBatch);
        std::string name;
        unsigned char type = DT_UNKNOWN;
        while (names.size() < kBatch) {
            int err = 0;
            if (!NextName(name, type, err)) {
                namesEnded = true;
                batchError = err;
                break;
            }
            names.push_back(std::move(name));
            nameTypes.push_back(type);
        }
        batch.assign(names.size(), FindData());
        batchFound.assign(names.size(), 0);
        std::vector<int> lookupErrors(names.size(), 0);
        batchNext = 0;
        const bool relative = dir || lookupFd >= 0;
        const int dirFd = dir ? ::dirfd(dir) : lookupFd >= 0 ? lookupFd : AT_FDCWD;
        const std::string prefix = relative || folder.empty() || folder.back() == '/' ? folder : folder + "/";
        SpreadWork(names.size(), kChunk, [&](size_t begin, size_t end) {
            std::string full;
            for (size_t i = begin; i < end; ++i) {
                const char* n = names[i].c_str();
                if (!relative) {
                    full = prefix + names[i];
                    n = full.c_str();
                }
                if (FillFromStatx(dirFd, n, IsHiddenNativeName(names[i].c_str()), batch[i], sizesOnly)) {
                    FromNativeName(names[i], batch[i].Name);
                    batchFound[i] = 1;
                } else {
                    lookupErrors[i] = errno;
                }
            }
        });
        for (size_t i = 0; i < names.size(); ++i) {
            if (lookupErrors[i] == 0) continue;
            if (HandOutGone(lookupErrors[i], names[i], nameTypes[i], batch[i]))
                batchFound[i] = 1;
            else
                NoteLookupFailure(lookupErrors[i]);
        }
    }
}

DirectoryReader::DirectoryReader() : impl_(std::make_unique<Impl>()) {}
DirectoryReader::~DirectoryReader() { Close(); }

namespace {

// The listing of a folder just opened as fd (-1: its open failed); null with
// errno set when there is none, the descriptor then closed.
DIR* ListingOf(int fd)
{
    if (fd < 0) return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return dir;
}

} // namespace

bool DirectoryReader::Open(const QString& folder, bool includeDots, bool followLink)
{
    Close();
    impl_->folder = ToNativeName(folder);
    impl_->includeDots = includeDots;
    if (impl_->folder.find('\0') != std::string::npos) {
        errno = EINVAL;
        return false;
    }
    if (followLink) {
        impl_->dir = ::opendir(impl_->folder.c_str());
        if (!impl_->dir) return false;
        NoteUnsearchable();
        return true;
    }
    impl_->dir = ListingOf(::open(impl_->folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!impl_->dir) return false;
    NoteUnsearchable();
    return true;
}

bool DirectoryReader::OpenIn(int folderFd, const QString& folder, bool includeDots)
{
    Close();
    impl_->folder = ToNativeName(folder);
    impl_->includeDots = includeDots;
    // A description of its own: the listing's position is not shared.
    impl_->dir = ListingOf(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!impl_->dir) return false;
    impl_->lookupFd = folderFd;
    NoteUnsearchable();
    return true;
}

void DirectoryReader::SetLookupFolder(int folderFd)
{
    impl_->lookupFd = folderFd;
}

void DirectoryReader::NoteUnsearchable()
{
    // Names alone are read without a look-up, which would pass over a
    // folder whose names can be read but whose entries cannot be reached:
    // its own "." tells, as a look-up inside it.
    if (!impl_->namesOnly) return;
    struct stat st {};
    if (::fstatat(::dirfd(impl_->dir), ".", &st, AT_SYMLINK_NOFOLLOW) != 0) impl_->NoteLookupFailure(errno);
    errno = 0;
}

bool DirectoryReader::Next(FindData& out)
{
    if (impl_->parallel && !impl_->namesOnly) return impl_->NextBatched(out);
    if (impl_->detached) {
        while (impl_->next < impl_->pending.size()) {
            const unsigned char type = impl_->pendingTypes[impl_->next];
            const std::string& name = impl_->pending[impl_->next++];
            if (impl_->namesOnly && FillFromType(type, FromNativeName(name), out)) {
                errno = 0;
                return true;
            }
            const bool relative = impl_->lookupFd >= 0;
            const std::string full = relative ? name
                                     : impl_->folder.empty() || impl_->folder.back() == '/'
                                         ? impl_->folder + name
                                         : impl_->folder + "/" + name;
            if (FillFromStatx(relative ? impl_->lookupFd : AT_FDCWD, full.c_str(), IsHiddenNativeName(name.c_str()), out,
                              impl_->sizesOnly)) {
                FromNativeName(name, out.Name);
                errno = 0;
                return true;
            }
            if (impl_->HandOutGone(errno, name, type, out)) return true;
            impl_->NoteLookupFailure(errno);
        }
        return impl_->End();
    }
    if (!impl_->dir) {
        errno = EBADF;
        return false;
    }
    for (;;) {
        errno = 0;
        dirent* e = ::readdir(impl_->dir);
        if (!e) return errno != 0 ? false : impl_->End();
        if (IsDotName(e->d_name) && !impl_->includeDots) continue;
        if (impl_->namesOnly && FillFromType(e->d_type, FromNativeName(e->d_name), out)) {
            errno = 0;
            return true;
        }
        if (FillFromStatx(::dirfd(impl_->dir), e->d_name, IsHiddenNativeName(e->d_name), out, impl_->sizesOnly)) {
            FromNativeName(e->d_name, out.Name);
            errno = 0;
            return true;
        }
        // Gone between readdir and statx: not an error of the listing. Out
        // of reach: the others still come, then the listing fails.
        if (impl_->HandOutGone(errno, e->d_name, e->d_type, out)) return true;
        impl_->NoteLookupFailure(errno);
    }
}

bool DirectoryReader::Detach()
{
    if (impl_->detached) return true;
    if (!impl_->dir) {
        errno = EBADF;
        return false;
    }
    std::vector<std::string> names;
    std::vector<unsigned char> types;
    for (;;) {
        errno = 0;
        dirent* e = ::readdir(impl_->dir);
        if (!e) break;
        if (IsDotName(e->d_name) && !impl_->includeDots) continue;
        names.emplace_back(e->d_name);
        types.push_back(e->d_type);
    }
    const int err = errno;
    ::closedir(impl_->dir);
    impl_->dir = nullptr;
    impl_->pending = std::move(names);
    impl_->pendingTypes = std::move(types);
    impl_->next = 0;
    impl_->detached = true;
    errno = err;
    return err == 0;
}

void DirectoryReader::Close()
{
    if (!impl_) return;
    if (impl_->dir) {
        ::closedir(impl_->dir);
        impl_->dir = nullptr;
    }
    impl_->detached = false;
    impl_->lookupFd = -1;
    impl_->pending.clear();
    impl_->pendingTypes.clear();
    impl_->next = 0;
    impl_->batch.clear();
    impl_->batchFound.clear();
    impl_->batchNext = 0;
    impl_->batchError = 0;
    impl_->namesEnded = false;
    impl_->unreachable = 0;
}

void DirectoryReader::SetNamesOnly(bool namesOnly)
{
    impl_->namesOnly = namesOnly;
}

void DirectoryReader::SetNamesAndSizes(bool namesAndSizes)
{
    impl_->sizesOnly = namesAndSizes;
}

void DirectoryReader::SetNamingGone(bool naming)
{
    impl_->namingGone = naming;
}

void DirectoryReader::SetParallelLookups(bool parallel)
{
    impl_->parallel = parallel;
}

void DirectoryReader::Adopt(std::vector<FindData> records, int err)
{
    Close();
    // The batched path hands out a batch and then the error that ended the
    // names: exactly an adopted listing.
    impl_->parallel = true;
    impl_->namesOnly = false;
    impl_->detached = true;
    impl_->batchFound.assign(records.size(), 1);
    impl_->batch = std::move(records);
    impl_->batchError = err;
    impl_->namesEnded = true;
}

namespace {

template <typename Lookup>
QString CachedName(std::unordered_map<std::uint32_t, QString>& cache, std::mutex& m, std::uint32_t id, Lookup lookup)
{
    std::lock_guard lock(m);
    auto it = cache.find(id);
    if (it != cache.end()) return it->second;
    QString name = lookup(id);
    if (name.isEmpty()) name = QString::number(id);
    cache.emplace(id, name);
    return name;
}

} // namespace

QString UserName(std::uint32_t uid)
{
    static std::unordered_map<std::uint32_t, QString> cache;
    static std::mutex m;
    return CachedName(cache, m, uid, [](std::uint32_t id) {
        std::vector<char> buf(16384);
        passwd pw{};
        passwd* res = nullptr;
        if (::getpwuid_r(id, &pw, buf.data(), buf.size(), &res) == 0 && res) return QString::fromUtf8(res->pw_name);
        return QString();
    });
}

} // namespace platform
