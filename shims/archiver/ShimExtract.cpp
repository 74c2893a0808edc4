#include "platform/NativeNameUtf16.h"
#include "shims/archiver/ArchiverExports.h"
#include "shims/archiver/ShimOperations.h"
#include "shims/archiver/ShimRead.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace arcshim {

namespace {

// Every path is resolved from the destination's descriptor one component at
// a time with O_NOFOLLOW, so no entry can be written through a symbolic link
// (one made by the archive itself included), and no cwd is touched: the
// library runs inside a program with other threads. libarchive's own disk
// writer would need a chdir for its secure flags.
class SafeTree {
public:
    explicit SafeTree(int root) : root_(root) {}
    ~SafeTree() { Reset(); }
    SafeTree(const SafeTree&) = delete;
    SafeTree& operator=(const SafeTree&) = delete;

    enum Result { Ok, ThroughLink, Failed };

    // The folder holding parts' last element, made when missing (create).
    // The descriptor stays owned by the tree.
    Result Parent(const std::vector<std::string>& parts, bool create, int& fd)
    {
        return Folder(parts, parts.size() - 1, create, fd);
    }
    Result Folder(const std::vector<std::string>& parts, size_t count, bool create, int& fd)
    {
        std::string key;
        for (size_t i = 0; i < count; ++i) {
            key += parts[i];
            key += '/';
        }
        if (cachedFd_ >= 0 && key == cachedKey_) {
            fd = cachedFd_;
            return Ok;
        }
        Reset();
        int cur = dup(root_);
        if (cur < 0)
            return Failed;
        for (size_t i = 0; i < count; ++i) {
            int next = openat(cur, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0 && errno == ENOENT && create) {
                if (mkdirat(cur, parts[i].c_str(), 0755) != 0 && errno != EEXIST) {
                    close(cur);
                    return Failed;
                }
                next = openat(cur, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            }
            if (next < 0) {
                struct stat st {};
                const bool link = fstatat(cur, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
                close(cur);
                return link ? ThroughLink : Failed;
            }
            close(cur);
            cur = next;
        }
        cachedKey_ = key;
        cachedFd_ = cur;
        fd = cur;
        return Ok;
    }
    void Reset()
    {
        if (cachedFd_ >= 0)
            close(cachedFd_);
        cachedFd_ = -1;
        cachedKey_.clear();
    }

private:
    int root_;
    std::string cachedKey_;
    int cachedFd_ = -1;
};

std::vector<std::string> SplitParts(const std::u16string& name)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find(u'/', start);
        if (end == std::u16string::npos)
            end = name.size();
        parts.push_back(ToNative(name.substr(start, end - start)));
        start = end + 1;
    }
    return parts;
}

bool Selected(const std::vector<NamePattern>& patterns, const std::u16string& name, std::vector<bool>& used)
{
    if (patterns.empty())
        return true;
    bool hit = false;
    for (size_t i = 0; i < patterns.size(); ++i) {
        const NamePattern& p = patterns[i];
        bool match = false;
        switch (p.kind) {
        case NamePattern::All:
            match = true;
            break;
        case NamePattern::Exact:
            match = name == p.text;
            break;
        case NamePattern::Folder:
            match = name == p.text
                    || (name.size() > p.text.size() && name.compare(0, p.text.size(), p.text) == 0
                        && name[p.text.size()] == u'/');
            break;
        }
        if (match) {
            used[i] = true;
            hit = true;
        }
    }
    return hit;
}

// mkdir -p for the destination itself, which the caller names.
int OpenDestination(const std::u16string& folder)
{
    std::string path = ToNative(folder);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty())
        return -1;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            const std::string prefix = path.substr(0, pos);
            if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
                return -1;
        }
    }
    return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// WriteData's answer for data that does not match the header's size; the
// entry fails as damaged, the archive is read on.
constexpr int kArcErrSize = -1;

struct FolderTime {
    std::vector<std::string> parts;
    timespec times[2];
};

class Extractor {
public:
    Extractor(int root, const ParsedCommand& cmd, std::u16string& report) : tree_(root), cmd_(cmd), report_(report) {}

    int Result() const { return result_; }
    size_t KeptCount() const { return kept_; }

    // The first error outranks later ones; a refused name or a kept file
    // gives way to any other error.
    void Note(const char16_t* what, const std::u16string& name, int code)
    {
        report_ += what;
        report_ += u": ";
        report_ += name;
        report_ += u'\n';
        if (result_ == 0 || result_ == kArcErrKept || (result_ == kArcErrRefused && code != kArcErrKept))
            result_ = code;
    }

    // false: stop reading the archive.
    bool Entry(archive* a, archive_entry* entry, const std::u16string& name)
    {
        const std::vector<std::string> parts = SplitParts(name);
        int parent = -1;
        switch (tree_.Parent(parts, true, parent)) {
        case SafeTree::ThroughLink:
            Note(u"refused (through a link)", name, kArcErrRefused);
            return true;
        case SafeTree::Failed:
            Note(u"cannot write", name, kArcErrWrite);
            return true;
        case SafeTree::Ok:
            break;
        }
        const std::string& base = parts.back();
        const mode_t type = archive_entry_filetype(entry);
        timespec times[2];
        times[0].tv_sec = archive_entry_atime_is_set(entry) ? archive_entry_atime(entry) : archive_entry_mtime(entry);
        times[0].tv_nsec = archive_entry_atime_is_set(entry) ? archive_entry_atime_nsec(entry) : archive_entry_mtime_nsec(entry);
        times[1].tv_sec = archive_entry_mtime(entry);
        times[1].tv_nsec = archive_entry_mtime_nsec(entry);
        if (!archive_entry_mtime_is_set(entry)) {
            times[0].tv_nsec = UTIME_OMIT;
            times[1].tv_nsec = UTIME_OMIT;
        }

        struct stat existing {};
        const bool exists = fstatat(parent, base.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
        if (type == AE_IFDIR) {
            if (exists && S_ISLNK(existing.st_mode)) {
                Note(u"refused (through a link)", name, kArcErrRefused);
                return true;
            }
            if (!exists && mkdirat(parent, base.c_str(), 0700 | (archive_entry_perm(entry) & 0755)) != 0) {
                Note(u"cannot write", name, kArcErrWrite);
                return true;
            }
            if (exists && !S_ISDIR(existing.st_mode)) {
                Note(u"cannot write", name, kArcErrWrite);
                return true;
            }
            folders_.push_back(FolderTime{parts, {times[0], times[1]}});
            return true;
        }
        if (exists) {
            if (S_ISDIR(existing.st_mode)) {
                Note(u"cannot write (a folder is there)", name, kArcErrWrite);
                return true;
            }
            if (!cmd_.overwrite) {
                ++kept_;
                Note(u"kept", name, kArcErrKept);
                return true;
            }
            // The old file goes first: creating exclusively afterwards never
            // writes into whatever was there, a link included.
            if (unlinkat(parent, base.c_str(), 0) != 0) {
                Note(u"cannot write", name, kArcErrWrite);
                return true;
            }
        }
        if (const char* hard = archive_entry_hardlink(entry)) {
            const std::u16string targetName = NormaliseName(platform::Utf16FromNativeName(hard));
            if (!IsSafeRelativeName(targetName)) {
                Note(u"refused (link target)", name, kArcErrRefused);
                return true;
            }
            const std::vector<std::string> targetParts = SplitParts(targetName);
            // Parent() may move the cache; keep our own descriptor.
            const int ownParent = dup(parent);
            int targetParent = -1;
            if (tree_.Parent(targetParts, false, targetParent) != SafeTree::Ok
                || linkat(targetParent, targetParts.back().c_str(), ownParent, base.c_str(), 0) != 0)
                Note(u"cannot link", name, kArcErrWrite);
            close(ownParent);
            return true;
        }
        if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (target == nullptr || symlinkat(target, parent, base.c_str()) != 0)
                Note(u"cannot write", name, kArcErrWrite);
            return true;
        }
        if (type != AE_IFREG) {
            report_ += u"skipped (not a file): " + name + u'\n';
            return true;
        }
        const int fd = openat(parent, base.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            Note(u"cannot write", name, kArcErrWrite);
            return true;
        }
        const int rc = WriteData(a, entry, fd);
        if (rc != 0) {
            close(fd);
            unlinkat(parent, base.c_str(), 0);
            if (rc == kArcErrSize) {
                Note(u"damaged (the data does not match the size in the header)", name, kArcErrBroken);
                return true;
            }
            Note(rc == kArcErrPassword ? u"password missing or wrong" : u"cannot extract", name, rc);
            return rc != kArcErrBroken;
        }
        fchmod(fd, archive_entry_perm(entry) & 0777);
        futimens(fd, times);
        if (close(fd) != 0)
            Note(u"cannot write", name, kArcErrWrite);
        return true;
    }

    void FinishFolders()
    {
        for (const FolderTime& f : folders_) {
            if (f.times[1].tv_nsec == UTIME_OMIT)
                continue;
            int parent = -1;
            if (tree_.Parent(f.parts, false, parent) == SafeTree::Ok)
                utimensat(parent, f.parts.back().c_str(), f.times, AT_SYMLINK_NOFOLLOW);
        }
    }

private:
    // Writes what the decoder delivers, and only that: a size in the header
    // is a claim, and an entry whose data does not bear it out fails.
    int WriteData(archive* a, archive_entry* entry, int fd)
    {
        const bool sized = archive_entry_size_is_set(entry) != 0;
        const std::int64_t claimed = sized ? archive_entry_size(entry) : 0;
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        std::int64_t end = 0;
        for (;;) {
            const int rc = archive_read_data_block(a, &block, &size, &offset);
            if (rc == ARCHIVE_EOF) {
                // A sparse entry may end in a hole, which has no block: its
                // map gives the end. Any other entry ends with its data.
                if (archive_entry_sparse_count(entry) > 0 && offset > end)
                    end = offset;
                break;
            }
            if (rc < ARCHIVE_WARN) {
                if (archive_entry_is_encrypted(entry))
                    return kArcErrPassword;
                return kArcErrBroken;
            }
            if (offset < 0 || (sized && offset + static_cast<std::int64_t>(size) > claimed))
                return kArcErrSize;
            const char* p = static_cast<const char*>(block);
            size_t left = size;
            off_t at = offset;
            while (left > 0) {
                const ssize_t n = pwrite(fd, p, left, at);
                if (n <= 0)
                    return kArcErrWrite;
                p += n;
                left -= static_cast<size_t>(n);
                at += n;
            }
            if (offset + static_cast<std::int64_t>(size) > end)
                end = offset + static_cast<std::int64_t>(size);
        }
        if (sized && end != claimed)
            return kArcErrSize;
        if (ftruncate(fd, end) != 0)
            return kArcErrWrite;
        return 0;
    }

    SafeTree tree_;
    const ParsedCommand& cmd_;
    std::u16string& report_;
    std::vector<FolderTime> folders_;
    int result_ = 0;
    size_t kept_ = 0;
};

} // namespace

int Extract(Dialect dialect, const ParsedCommand& cmd, std::u16string& report)
{
    Reader r = OpenReader(dialect, cmd.archive, cmd.hasPassword ? cmd.password : std::u16string());
    if (!r) {
        report = u"cannot open the archive";
        return kArcErrArchiveOpen;
    }
    const int root = OpenDestination(cmd.folder);
    if (root < 0) {
        report = u"cannot open the destination";
        return kArcErrWrite;
    }
    std::vector<bool> used(cmd.names.size(), false);
    int result = 0;
    {
        Extractor x(root, cmd, report);
        archive_entry* entry = nullptr;
        for (;;) {
            const int rc = archive_read_next_header(r.get(), &entry);
            if (rc == ARCHIVE_EOF)
                break;
            if (rc < ARCHIVE_WARN) {
                report += u"damaged archive\n";
                result = kArcErrBroken;
                break;
            }
            if (!FormatIsOurs(dialect, r.get())) {
                result = kArcErrNotArchive;
                break;
            }
            const std::u16string name = EntryName(entry);
            if (!Selected(cmd.names, name, used) || name == u".")
                continue;
            if (!IsSafeRelativeName(name)) {
                x.Note(u"refused (not a relative name)", name, kArcErrRefused);
                continue;
            }
            if (!x.Entry(r.get(), entry, name)) {
                result = kArcErrBroken;
                break;
            }
        }
        x.FinishFolders();
        if (result == 0)
            result = x.Result();
        // First, so that a caller whose buffer is too short still learns the count.
        if (x.KeptCount() > 0)
            report.insert(0, u"existing files kept: " + platform::Utf16FromNativeName(std::to_string(x.KeptCount()))
                                 + u'\n');
    }
    close(root);
    if (result == 0 || result == kArcErrKept) {
        for (size_t i = 0; i < used.size(); ++i) {
            if (!used[i]) {
                report += u"not found: " + cmd.names[i].text + u'\n';
                result = kArcErrNotFound;
            }
        }
    }
    return result;
}

} // namespace arcshim
