#include "platform/LookedEntry.h"
#include "platform/MadeFile.h"
#include "platform/NativeNameUtf16.h"
#include "shims/archiver/ArchiverExports.h"
#include "shims/archiver/ShimOperations.h"
#include "shims/archiver/ShimProgress.h"
#include "shims/archiver/ShimRead.h"
#include "shims/archiver/ShimReport.h"
#include "shims/archiver/ShimStream.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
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
    // The errno of the last Failed.
    int Error() const { return error_; }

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
        if (cur < 0) {
            error_ = errno;
            return Failed;
        }
        for (size_t i = 0; i < count; ++i) {
            int next = openat(cur, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0 && errno == ENOENT && create) {
                const bool made = mkdirat(cur, parts[i].c_str(), 0755) == 0;
                if (!made && errno != EEXIST) {
                    error_ = errno;
                    close(cur);
                    return Failed;
                }
                next = openat(cur, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                struct stat st {};
                if (made && next >= 0 && fstat(next, &st) == 0)
                    made_.push_back({{parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(i) + 1},
                                     platform::LookedAt(st)});
            }
            if (next < 0) {
                error_ = errno;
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
    // A folder made for an entry of its own, in the folder parent.
    void Made(const std::vector<std::string>& parts, int parent)
    {
        struct stat st {};
        if (fstatat(parent, parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            made_.push_back({parts, platform::LookedAt(st)});
    }
    // Removes the folders this tree made, deepest last made first, where they
    // are still the folders made and still empty: a folder that holds
    // anything by now (a file the run finished, or one of another program)
    // stays, and so does one that took a made folder's name meanwhile.
    void RemoveMade()
    {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
            int parent = -1;
            const char* name = it->parts.back().c_str();
            if (Parent(it->parts, false, parent) == Ok && platform::StillLookedEntryAt(parent, name, it->looked))
                unlinkat(parent, name, AT_REMOVEDIR);
        }
        made_.clear();
    }

private:
    struct MadeFolder {
        std::vector<std::string> parts;
        platform::LookedEntry looked; // as made: a folder is told by device and inode
    };

    int root_;
    int error_ = 0;
    std::string cachedKey_;
    int cachedFd_ = -1;
    std::vector<MadeFolder> made_;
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

// The hidden names an extraction makes its entries under: this and six
// random letters or digits.
constexpr char kHiddenPrefix[] = ".vesk2-x";

// What WriteData answers besides 0.
enum class DataResult { Ok, SizeBelied, Damaged, Unreadable, Password, WriteFailed };

struct FolderTime {
    std::vector<std::string> parts;
    timespec times[2];
};

// An entry made by the extraction: a file is written without a name where
// the file system allows and nothing waits for the stream's check, else a
// file or a link is written under a hidden temporary name in its folder; it
// is given its own name once its data checked out and the file was closed
// (a close may report a write that failed), without replacing unless the
// command overwrites, so the name never holds part of a file, nor one of
// damaged data, even after a kill (which leaves a hidden name). What is
// removed or renamed must still be the file as the extraction left it
// (made): a file saved under the name meanwhile, or written into, is kept
// and named.
struct Waiting {
    std::u16string name;
    std::vector<std::string> parts;
    std::string temp; // the hidden name it is made under
    // As read when it was made. Once it waits, the identity of its file is
    // kept by the extractor (Made), one for all the file's names.
    platform::FileIdentity made;
    bool waits = false;
    // Another name of its file is made by the extraction (a hard link), so
    // a rename may find its own file under the name, and the other names'
    // identities move with it.
    bool linked = false;

    // The name made, as the output names it.
    std::u16string Shown() const
    {
        const size_t slash = name.rfind(u'/');
        return (slash == std::u16string::npos ? std::u16string() : name.substr(0, slash + 1))
               + platform::Utf16FromNativeName(temp);
    }
};

// A file by device and inode: the key of the one identity its names share.
struct FileKey {
    dev_t device;
    ino_t inode;
    bool operator==(const FileKey&) const = default;
};
struct FileKeyHash {
    size_t operator()(const FileKey& k) const
    {
        return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(k.inode) * 0x9E3779B97F4A7C15ULL
                                          ^ static_cast<std::uint64_t>(k.device));
    }
};
FileKey KeyOf(const platform::FileIdentity& identity) { return {identity.Device, identity.Inode}; }

class Extractor {
public:
    // wholeStream: the data is checked only at the end of the archive's
    // stream (a compressed tar), so nothing is put in place before that.
    Extractor(int root, const ParsedCommand& cmd, bool wholeStream, std::u16string& report)
        : tree_(root), cmd_(cmd), wholeStream_(wholeStream), report_(report)
    {
    }

    int Result() const { return result_; }
    size_t KeptCount() const { return kept_; }
    size_t SkippedCount() const { return skipped_; }
    size_t DamagedCount() const { return damaged_; }
    const std::u16string& Damage() const { return damage_; }

    // The first error outranks later ones; a refused name or a kept file
    // gives way to any other error.
    void Note(std::u16string_view what, const std::u16string& name, int code)
    {
        report_ += what;
        report_ += u": ";
        report_ += Escaped(name);
        report_ += u'\n';
        Outcome(code);
    }

    // An entry that could not be written, with the system's reason: a full
    // destination said as such.
    void CannotWrite(const std::u16string& name, int error)
    {
        Note(WriteFailure(u"cannot write", error), name, kArcErrWrite);
    }

    // An entry whose data the library found damaged, with its reason.
    void Damaged(const std::u16string& why, const std::u16string& name)
    {
        RememberDamage(why);
        ++damaged_;
        Note(u"damaged (" + Escaped(why) + u")", name, kArcErrBroken);
    }

    // The archive cannot be read on.
    void ArchiveDamaged(const std::u16string& why)
    {
        RememberDamage(why);
        report_ += u"damaged archive: " + Escaped(why) + u'\n';
        Outcome(kArcErrBroken);
    }

    // The archive's stream asks for more memory than its decoder may take:
    // no damage, but it cannot be read on.
    void ArchiveOverLimit(const std::u16string& why)
    {
        overLimit_ = true;
        report_ += u"memory limit: " + Escaped(why) + u'\n';
        Outcome(kArcErrNotSupported);
    }

    // The stream failed: damage, or a memory limit.
    void StreamFailed(const DecodedStream& stream)
    {
        const std::u16string why = platform::Utf16FromNativeName(stream.Error());
        if (stream.OverLimit())
            ArchiveOverLimit(why);
        else
            ArchiveDamaged(why);
    }

    // An entry that damage elsewhere in the archive (or its memory limit)
    // kept from coming out.
    void NotExtracted(const std::u16string& name)
    {
        if (overLimit_) {
            Note(u"not extracted (memory limit)", name, kArcErrNotSupported);
            return;
        }
        ++damaged_;
        Note(u"not extracted (damaged archive)", name, kArcErrBroken);
    }

    // Whether the reading stopped at an entry whose data could not be read on.
    bool BrokeOff() const { return brokeOff_; }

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
            CannotWrite(name, tree_.Error());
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

        if (type == AE_IFDIR) {
            struct stat existing {};
            const bool exists = fstatat(parent, base.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
            if (exists && S_ISLNK(existing.st_mode)) {
                Note(u"refused (through a link)", name, kArcErrRefused);
                return true;
            }
            if (!exists) {
                if (mkdirat(parent, base.c_str(), 0700 | (archive_entry_perm(entry) & 0755)) != 0) {
                    CannotWrite(name, errno);
                    return true;
                }
                tree_.Made(parts, parent);
            }
            if (exists && !S_ISDIR(existing.st_mode)) {
                Note(u"cannot write (a file is there)", name, kArcErrWrite);
                return true;
            }
            folders_.push_back(FolderTime{parts, {times[0], times[1]}});
            return true;
        }
        // Nothing but files, folders and links is made: a FIFO, socket or
        // device entry is skipped, named with its kind, and the rest goes
        // on. Before the look at what stands there, which it never touches.
        const char* hard = archive_entry_hardlink(entry);
        if (hard == nullptr && type != AE_IFREG && type != AE_IFLNK) {
            const std::u16string_view kind = SpecialKind(type);
            ++skipped_;
            report_ += u"skipped (" + std::u16string(kind.empty() ? u"not a file" : kind) + u"): " + Escaped(name)
                       + u'\n';
            return true;
        }
        // Without overwriting, an entry there keeps the data from being
        // written at all; with it, the placement tells what is there.
        if (!cmd_.overwrite) {
            struct stat existing {};
            if (fstatat(parent, base.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISDIR(existing.st_mode)) {
                    Note(u"cannot write (a folder is there)", name, kArcErrWrite);
                } else {
                    ++kept_;
                    Note(u"kept", name, kArcErrKept);
                }
                return true;
            }
        }
        Waiting w{name, parts, {}, {}};
        if (hard != nullptr) {
            if (!HardLink(parent, hard, w))
                return true;
        } else if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (target == nullptr) {
                Note(u"cannot write", name, kArcErrWrite);
                return true;
            }
            if (!MakeTemp(parent, w, true, [&](const char* temp) { return symlinkat(target, parent, temp); })) {
                CannotWrite(name, errno);
                return true;
            }
        } else {
            return File(a, entry, parent, times, w);
        }
        if (wholeStream_)
            Wait(std::move(w));
        else
            Place(w, -1);
        return true;
    }

    // After the last entry: what waited for the stream's check is put in
    // place when it checked out, else removed with the folders made for it,
    // and each such entry is named. A run its caller stopped takes back the
    // folders it made that stayed empty, on every route.
    void Finish(bool streamSound)
    {
        if (streamSound) {
            for (Waiting& w : waiting_)
                Place(w, -1);
            FinishFolders();
        } else {
            for (const Waiting& w : waiting_) {
                Discard(w);
                NotExtracted(w.name);
            }
        }
        if ((!streamSound && wholeStream_) || progress::Stopped())
            tree_.RemoveMade();
        waiting_.clear();
        waitingIndex_.clear();
        files_.clear();
    }

private:
    void Outcome(int code)
    {
        if (result_ == 0 || result_ == kArcErrKept || (result_ == kArcErrRefused && code != kArcErrKept))
            result_ = code;
    }

    void RememberDamage(const std::u16string& why)
    {
        if (damage_.empty())
            damage_ = why;
    }

    // w waits for the stream's check; its file's identity, as read last
    // (a link's is read after the link moved the change time), stands for
    // all the file's names from now on.
    void Wait(Waiting&& w)
    {
        w.waits = true;
        files_[KeyOf(w.made)] = w.made;
        waitingIndex_[w.name] = waiting_.size();
        waiting_.push_back(std::move(w));
    }

    // The identity of w's file as the extraction left it: the one its names
    // share while they wait, else the one read when it was made.
    const platform::FileIdentity& Made(const Waiting& w) const
    {
        return w.waits ? files_.at(KeyOf(w.made)) : w.made;
    }

    // A regular file: made without a name where the file system allows and
    // nothing waits for the stream's check (linked under its name from its
    // descriptor once written), else under a hidden name (renamed once
    // written, or once the stream checked out). Either way it is named only
    // once closed, or its close checked. false: stop reading.
    bool File(archive* a, archive_entry* entry, int parent, const timespec times[2], Waiting& w)
    {
        const bool unnamed = unnamed_ && !wholeStream_;
        const int fd = platform::MakeNewFile(
            parent, kHiddenPrefix, unnamed ? platform::NewFileName::UnnamedWherePossible : platform::NewFileName::Hidden,
            w.temp);
        if (fd < 0) {
            CannotWrite(w.name, errno);
            return true;
        }
        // A file system that makes no file without a name: hidden names from
        // here on.
        if (unnamed && !w.temp.empty())
            unnamed_ = false;
        DataResult rc = WriteData(a, entry, fd);
        if (rc == DataResult::Ok) {
            fchmod(fd, archive_entry_perm(entry) & 0777);
            futimens(fd, times);
        }
        if (w.temp.empty())
            return NameUnnamed(parent, fd, rc, w);
        // As the extraction leaves it: what a removal or a later rename
        // checks. Unknown, it cannot be told from a file saved there later.
        if (!platform::ReadIdentity(fd, w.made) && rc == DataResult::Ok)
            rc = Failed(errno);
        if (close(fd) != 0 && rc == DataResult::Ok)
            rc = Failed(errno);
        if (rc != DataResult::Ok) {
            Remove(parent, w);
            return DataFailed(rc, w.name);
        }
        if (wholeStream_)
            Wait(std::move(w));
        else
            Place(w, -1);
        return true;
    }

    // Names the file without a name open at fd, written with rc, once a
    // close checked out, and closes it. A close may report a write the file
    // system could make only then (NFS, FUSE): such a file never takes the
    // name, nor the place of a file there. The file has no name but its
    // descriptor, so a duplicate is closed (CloseChecked).
    bool NameUnnamed(int parent, int fd, DataResult rc, Waiting& w)
    {
        if (rc == DataResult::Ok) {
            if (const int error = platform::CloseChecked(fd))
                rc = Failed(error);
        }
        if (rc != DataResult::Ok) {
            close(fd); // nothing else holds the file: it goes
            return DataFailed(rc, w.name);
        }
        const bool named = PlaceUnnamed(parent, fd, w);
        // Its data checked out at the close before: one that fails now is
        // told, and the file named stays (taking it away would lose the one
        // it replaced too).
        if (close(fd) != 0 && named)
            CannotWrite(w.name, errno);
        return true;
    }

    // A write that failed with error: its reason is kept for the report.
    DataResult Failed(int error)
    {
        writeError_ = error;
        return DataResult::WriteFailed;
    }

    // false: stop reading the archive.
    bool DataFailed(DataResult rc, const std::u16string& name)
    {
        switch (rc) {
        case DataResult::SizeBelied:
            Damaged(u"the data does not match the size in the header", name);
            return true;
        case DataResult::Damaged:
            Damaged(failure_, name);
            return true;
        case DataResult::Unreadable:
            Damaged(failure_, name);
            brokeOff_ = true;
            return false;
        case DataResult::Password:
            Note(u"password missing or wrong", name, kArcErrPassword);
            return false;
        case DataResult::WriteFailed:
            CannotWrite(name, writeError_);
            return true;
        case DataResult::Ok:
            break;
        }
        Note(u"cannot write", name, kArcErrWrite);
        return true;
    }

    // Creates a link under a fresh hidden name in parent; create makes it
    // at the name it is given (-1 with errno, EEXIST to try another name).
    // Its identity is read at once where asked (a link's; a file in hand is
    // read from its descriptor).
    template <typename Create>
    bool MakeTemp(int parent, Waiting& w, bool readIdentity, Create create)
    {
        const std::string temp = platform::MakeUnderFreshName(
            kHiddenPrefix, [&](const std::string& fresh) { return create(fresh.c_str()) == 0; });
        if (temp.empty())
            return false;
        if (readIdentity && !platform::ReadIdentityAt(parent, temp.c_str(), w.made)) {
            unlinkat(parent, temp.c_str(), 0);
            return false;
        }
        w.temp = temp;
        return true;
    }

    bool HardLink(int parent, const char* hard, Waiting& w)
    {
        const std::u16string targetName = NormaliseName(platform::Utf16FromNativeName(hard));
        if (!IsSafeRelativeName(targetName)) {
            Note(u"refused (link target)", w.name, kArcErrRefused);
            return false;
        }
        // A target still waiting for the stream's check is linked under the
        // name it was made at.
        std::vector<std::string> targetParts = SplitParts(targetName);
        const auto waiting = waitingIndex_.find(targetName);
        if (waiting != waitingIndex_.end())
            targetParts.back() = waiting_[waiting->second].temp;
        // Parent() may move the cache; keep our own descriptor.
        const int ownParent = dup(parent);
        int targetParent = -1;
        platform::FileIdentity before;
        const bool made = ownParent >= 0 && tree_.Parent(targetParts, false, targetParent) == SafeTree::Ok
                          && platform::ReadIdentityAt(targetParent, targetParts.back().c_str(), before)
                          && MakeTemp(ownParent, w, true, [&](const char* temp) {
                                 return linkat(targetParent, targetParts.back().c_str(), ownParent, temp, 0);
                             });
        const int error = errno;
        if (ownParent >= 0)
            close(ownParent);
        if (!made) {
            Note(WriteFailure(u"cannot link", error), w.name, kArcErrWrite);
            return false;
        }
        w.linked = true;
        if (waiting != waitingIndex_.end())
            waiting_[waiting->second].linked = true;
        Moved(before, w.made);
        return true;
    }

    // A link made or removed, or a rename, moves the file's change time: the
    // names waiting on the same file, as it was before, follow it, all at
    // once through the identity they share.
    void Moved(const platform::FileIdentity& before, const platform::FileIdentity& after)
    {
        const auto it = files_.find(KeyOf(before));
        if (it != files_.end() && it->second == before)
            it->second = after;
    }

    // Removes what was made for w unless something else stands at its name
    // by now, which is kept and named.
    void Remove(int parent, const Waiting& w)
    {
        platform::FileIdentity remaining;
        const platform::FileIdentity made = Made(w);
        switch (platform::RemoveMadeFile(parent, w.temp.c_str(), made, &remaining)) {
        case platform::MadeFileRemoval::Removed:
            Moved(made, remaining);
            break;
        case platform::MadeFileRemoval::Changed:
            ++kept_;
            Note(u"kept", w.Shown(), kArcErrKept);
            break;
        case platform::MadeFileRemoval::Gone:
        case platform::MadeFileRemoval::Failed:
            break;
        }
    }

    // Names the file without a name open at fd: linked under its name from
    // the descriptor, which never replaces; where the command overwrites an
    // entry there, through a hidden name, the one a rename needs.
    // True once it has its name.
    bool PlaceUnnamed(int parent, int fd, Waiting& w)
    {
        const std::string proc = platform::ProcPathOf(fd);
        const char* base = w.parts.back().c_str();
        if (linkat(AT_FDCWD, proc.c_str(), parent, base, AT_SYMLINK_FOLLOW) == 0)
            return true;
        const int error = errno;
        if (error != EEXIST || !cmd_.overwrite) {
            PlaceFailed(w, error);
            return false;
        }
        if (!MakeTemp(parent, w, false, [&](const char* temp) {
                return linkat(AT_FDCWD, proc.c_str(), parent, temp, AT_SYMLINK_FOLLOW);
            })) {
            CannotWrite(w.name, errno);
            return false;
        }
        return Place(w, fd);
    }

    // Gives the file made under w.temp its name, only while that hidden name
    // still holds it: compared with its descriptor fd where it is in hand,
    // else with the identity read when it was written. True once named.
    bool Place(Waiting& w, int fd)
    {
        int parent = -1;
        bool held = tree_.Parent(w.parts, false, parent) == SafeTree::Ok;
        if (held)
            held = fd >= 0 ? platform::NameHoldsEntry(parent, w.temp.c_str(), fd)
                           : platform::IsStillMade(parent, w.temp.c_str(), Made(w));
        if (!held) {
            Note(u"cannot write (its file was replaced meanwhile)", w.Shown(), kArcErrWrite);
            return false;
        }
        const char* base = w.parts.back().c_str();
        int error = 0;
        if (cmd_.overwrite)
            error = renameat(parent, w.temp.c_str(), parent, base) == 0 ? 0 : errno;
        else
            error = platform::NameWithoutReplacing(parent, w.temp.c_str(), parent, base); // never over one that came
        // A file in hand is read now: linking its hidden name moved its
        // change time.
        if (fd >= 0 && error != 0)
            platform::ReadIdentity(fd, w.made);
        const platform::FileIdentity made = Made(w);
        if (error == 0) {
            if (!w.linked)
                return true;
            // A rename onto another link of the same file does nothing and
            // succeeds: the hidden name is still there, and goes. The other
            // names' identity follows the change time the rename moved.
            platform::RemoveMadeFile(parent, w.temp.c_str(), made);
            platform::FileIdentity placed;
            if (platform::ReadIdentityAt(parent, base, placed))
                Moved(made, placed);
            return true;
        }
        platform::RemoveMadeFile(parent, w.temp.c_str(), made);
        PlaceFailed(w, error);
        return false;
    }

    // The name could not be given (error): something stands there.
    void PlaceFailed(const Waiting& w, int error)
    {
        if (error == EEXIST && !cmd_.overwrite) {
            ++kept_;
            Note(u"kept", w.name, kArcErrKept);
        } else if (error == EISDIR || error == ENOTEMPTY || error == EEXIST) {
            Note(u"cannot write (a folder is there)", w.name, kArcErrWrite);
        } else {
            CannotWrite(w.name, error);
        }
    }

    void Discard(const Waiting& w)
    {
        int parent = -1;
        if (tree_.Parent(w.parts, false, parent) == SafeTree::Ok)
            Remove(parent, w);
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

    // Writes what the decoder delivers, and only that: a size in the header
    // is a claim, and an entry whose data does not bear it out fails. Any
    // warning on the data is a check that failed (a CRC): the entry fails
    // with the library's reason, kept in failure_.
    DataResult WriteData(archive* a, archive_entry* entry, int fd)
    {
        const bool sized = archive_entry_size_is_set(entry) != 0;
        const std::int64_t claimed = sized ? archive_entry_size(entry) : 0;
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        std::int64_t end = 0;
        std::int64_t written = 0; // the file's length: it starts empty
        for (;;) {
            const int rc = archive_read_data_block(a, &block, &size, &offset);
            if (rc == ARCHIVE_EOF) {
                // A sparse entry may end in a hole, which has no block: its
                // map gives the end. Any other entry ends with its data.
                if (archive_entry_sparse_count(entry) > 0 && offset > end)
                    end = offset;
                break;
            }
            if (rc != ARCHIVE_OK) {
                if (archive_entry_is_encrypted(entry))
                    return DataResult::Password;
                failure_ = ErrorText(a);
                return rc == ARCHIVE_WARN ? DataResult::Damaged : DataResult::Unreadable;
            }
            if (offset < 0 || (sized && offset + static_cast<std::int64_t>(size) > claimed))
                return DataResult::SizeBelied;
            // A stop breaks the reading off here; the file goes as a failed one does.
            if (!progress::Data(size)) {
                failure_ = progress::kStoppedText;
                return DataResult::Unreadable;
            }
            const char* p = static_cast<const char*>(block);
            size_t left = size;
            off_t at = offset;
            while (left > 0) {
                const ssize_t n = pwrite(fd, p, left, at);
                if (n <= 0)
                    return Failed(n < 0 ? errno : EIO);
                p += n;
                left -= static_cast<size_t>(n);
                at += n;
            }
            if (offset + static_cast<std::int64_t>(size) > end)
                end = offset + static_cast<std::int64_t>(size);
            if (size > 0)
                written = std::max(written, end);
        }
        if (sized && end != claimed)
            return DataResult::SizeBelied;
        // Only a hole at the end leaves the file short of its length.
        if (end > written && ftruncate(fd, end) != 0)
            return Failed(errno);
        return DataResult::Ok;
    }

    SafeTree tree_;
    const ParsedCommand& cmd_;
    const bool wholeStream_;
    std::u16string& report_;
    std::vector<FolderTime> folders_;
    std::vector<Waiting> waiting_;
    std::unordered_map<std::u16string, size_t> waitingIndex_;
    // The identity of each file whose names wait, one for all its names
    // (Made): a link, a removal or a rename that moves the file's change
    // time is followed once, however many names the file has.
    std::unordered_map<FileKey, platform::FileIdentity, FileKeyHash> files_;
    int writeError_ = 0; // the errno of the last DataResult::WriteFailed
    std::u16string failure_;
    std::u16string damage_;
    int result_ = 0;
    size_t kept_ = 0;
    size_t damaged_ = 0;
    size_t skipped_ = 0;
    bool brokeOff_ = false;
    bool overLimit_ = false;
    bool unnamed_ = platform::CanNameUnnamedFiles(); // files made without a name, while the file system allows
};

// After the reading broke off at damage (a solid block that cannot be decoded
// on, a data block that fails its checksum), the entries from index from on
// did not come out either. A second reader that reads headers only, and no
// data, names them.
void NameTheRest(Dialect dialect, const ParsedCommand& cmd, size_t from, Extractor& x)
{
    Reader r = OpenReader(dialect, cmd.archive, cmd.hasPassword ? cmd.password : std::u16string());
    if (!r)
        return;
    std::vector<bool> used(cmd.names.size(), false);
    archive_entry* entry = nullptr;
    for (size_t index = 0;; ++index) {
        const int rc = archive_read_next_header(r.get(), &entry);
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN)
            break;
        if (index < from || archive_entry_filetype(entry) == AE_IFDIR)
            continue;
        const std::u16string name = EntryName(entry);
        if (name != u"." && Selected(cmd.names, name, used) && IsSafeRelativeName(name))
            x.NotExtracted(name);
    }
}

} // namespace

int Extract(Dialect dialect, const ParsedCommand& cmd, std::u16string& report)
{
    if (const std::u16string refused = ArchiveRefusal(cmd.archive); !refused.empty()) {
        report = u"cannot open the archive: " + Escaped(refused);
        return kArcErrArchiveOpen;
    }
    std::u16string why;
    DataReader r = OpenDataReader(dialect, cmd.archive, cmd.hasPassword ? cmd.password : std::u16string(), &why);
    if (!r.reader) {
        if (r.StreamFailed() && r.stream->OverLimit()) {
            report = u"memory limit: " + Escaped(why) + u'\n';
            return kArcErrNotSupported;
        }
        if (r.StreamFailed()) {
            const std::u16string shown = Escaped(why);
            report = u"damage: " + shown + u"\ndamaged archive: " + shown + u'\n';
            return kArcErrBroken;
        }
        report = u"cannot open the archive: " + Escaped(why);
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
        Extractor x(root, cmd, r.stream != nullptr, report);
        bool stopped = false;
        // Where damage broke the reading off: the entries from there on are
        // named as not extracted.
        size_t rest = SIZE_MAX;
        archive_entry* entry = nullptr;
        for (size_t index = 0;; ++index) {
            const int rc = archive_read_next_header(r.reader.get(), &entry);
            if (rc == ARCHIVE_EOF)
                break;
            if (rc < ARCHIVE_WARN) {
                if (r.StreamFailed())
                    x.StreamFailed(*r.stream);
                else
                    x.ArchiveDamaged(ErrorText(r.reader.get()));
                stopped = true;
                rest = index;
                break;
            }
            if (!FormatIsOurs(dialect, r.reader.get())) {
                result = kArcErrNotArchive;
                stopped = true;
                break;
            }
            const std::u16string name = EntryName(entry);
            // An entry without a name (as damaged data reads) is nothing that
            // could be written or named.
            if (!Selected(cmd.names, name, used) || name == u"." || name.empty())
                continue;
            if (!IsSafeRelativeName(name)) {
                x.Note(u"refused (not a relative name)", name, kArcErrRefused);
                continue;
            }
            if (!ReportEntry(entry, name)) {
                result = kArcErrStopped;
                stopped = true;
                break;
            }
            if (!x.Entry(r.reader.get(), entry, name)) {
                stopped = true;
                if (x.BrokeOff())
                    rest = index + 1;
                break;
            }
        }
        // A compressed stream is checked at its end, after the last entry;
        // what follows that end is read only so far.
        StreamEnd end = StreamEnd::Sound;
        std::u16string unchecked, trailing;
        if (!stopped && r.stream) {
            end = r.FinishStream();
            if (end == StreamEnd::Damaged)
                x.StreamFailed(*r.stream);
            else if (end == StreamEnd::Unchecked)
                unchecked = platform::Utf16FromNativeName(r.stream->Note());
            else if (end == StreamEnd::TrailDamaged)
                trailing = platform::Utf16FromNativeName(r.stream->Error());
        }
        x.Finish(r.stream ? !stopped && end != StreamEnd::Damaged : true);
        // A compressed stream's entries after the break cannot be known; an
        // archive with its own directory still names them.
        if (rest != SIZE_MAX && !r.stream) {
            r.reader.reset();
            NameTheRest(dialect, cmd, rest, x);
        }
        if (result == 0)
            result = x.Result();
        // First, so that a caller whose buffer is too short still learns the
        // counts and the reason.
        std::u16string summary;
        if (x.KeptCount() > 0)
            summary += u"existing files kept: " + Count(x.KeptCount()) + u'\n';
        if (x.SkippedCount() > 0)
            summary += u"entries skipped: " + Count(x.SkippedCount()) + u'\n';
        if (x.DamagedCount() > 0)
            summary += u"damaged entries: " + Count(x.DamagedCount()) + u'\n';
        if (!x.Damage().empty())
            summary += u"damage: " + Escaped(x.Damage()) + u'\n';
        if (!unchecked.empty())
            summary += u"unchecked: " + Escaped(unchecked) + u'\n';
        if (!trailing.empty())
            summary += u"trailing damage: " + Escaped(trailing) + u'\n';
        report.insert(0, summary);
    }
    close(root);
    if (result == 0 || result == kArcErrKept) {
        for (size_t i = 0; i < used.size(); ++i) {
            if (!used[i]) {
                report += u"not found: " + Escaped(cmd.names[i].text) + u'\n';
                result = kArcErrNotFound;
            }
        }
    }
    return result;
}

} // namespace arcshim
