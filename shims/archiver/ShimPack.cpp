#include "platform/LookedEntry.h"
#include "platform/MadeFile.h"
#include "platform/NativeNameUtf16.h"
#include "platform/RegularFile.h"
#include "shims/archiver/ArchiverExports.h"
#include "shims/archiver/ShimOperations.h"
#include "shims/archiver/ShimProgress.h"
#include "shims/archiver/ShimRead.h"
#include "shims/archiver/ShimReport.h"
#include "shims/archiver/ShimStream.h"
#include "shims/archiver/ShimZipNames.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace arcshim {

namespace {

struct WriterDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
using Writer = std::unique_ptr<archive, WriterDeleter>;

struct DiskDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};

struct EntryDeleter {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using Entry = std::unique_ptr<archive_entry, EntryDeleter>;

bool EndsWith(const std::u16string& s, std::u16string_view tail)
{
    return s.size() >= tail.size() && std::u16string_view(s).substr(s.size() - tail.size()) == tail;
}

std::u16string Lower(std::u16string s)
{
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
}

enum class Kind { Zip, SevenZip, Tar };

struct Plan {
    Kind kind = Kind::Zip;
    std::u16string compression; // tar filter
};

int ChoosePlan(Dialect dialect, const ParsedCommand& cmd, Plan& plan, std::u16string& report)
{
    const std::u16string name = Lower(cmd.archive);
    switch (dialect) {
    case Dialect::SevenZip:
        if (cmd.format == u"7z" || (cmd.format.empty() && EndsWith(name, u".7z")))
            plan.kind = Kind::SevenZip;
        else if (cmd.format == u"tar")
            plan.kind = Kind::Tar;
        else
            plan.kind = Kind::Zip;
        break;
    case Dialect::Zip32J:
        plan.kind = Kind::Zip;
        break;
    case Dialect::Tar:
        plan.kind = Kind::Tar;
        plan.compression = cmd.compression;
        if (plan.compression.empty()) {
            if (EndsWith(name, u".tgz") || EndsWith(name, u".tar.gz"))
                plan.compression = u"gzip";
            else if (EndsWith(name, u".tbz") || EndsWith(name, u".tbz2") || EndsWith(name, u".tar.bz2"))
                plan.compression = u"bzip2";
            else if (EndsWith(name, u".txz") || EndsWith(name, u".tar.xz"))
                plan.compression = u"xz";
        }
        break;
    default:
        report = u"this library cannot write its format";
        return kArcErrNotSupported;
    }
    if (cmd.selfExtracting) {
        report = u"self-extracting archives are not made on this platform";
        return kArcErrNotSupported;
    }
    if (cmd.hasPassword && plan.kind != Kind::Zip) {
        report = u"only zip archives can be encrypted here";
        return kArcErrNotSupported;
    }
    return 0;
}

int Configure(archive* w, const ParsedCommand& cmd, const Plan& plan, std::u16string& report)
{
    std::string options;
    switch (plan.kind) {
    case Kind::Zip:
        archive_write_set_format_zip(w);
        if (cmd.level == 0)
            options = "zip:compression=store";
        else if (cmd.level > 0)
            options = "zip:compression-level=" + std::to_string(cmd.level);
        if (cmd.hasPassword) {
            if (cmd.password.empty()) {
                report = u"an empty password encrypts nothing";
                return kArcErrPassword;
            }
            const char* method = nullptr;
            if (cmd.encryption.empty() || cmd.encryption == u"ZipCrypto")
                method = "zipcrypt";
            else if (cmd.encryption == u"AES128")
                method = "aes128";
            else if (cmd.encryption == u"AES256")
                method = "aes256";
            if (method == nullptr) {
                report = u"encryption method not available here";
                return kArcErrNotSupported;
            }
            options += std::string(options.empty() ? "" : ",") + "zip:encryption=" + method;
            if (archive_write_set_passphrase(w, ToNative(cmd.password).c_str()) != ARCHIVE_OK)
                return kArcErrPassword;
        }
        break;
    case Kind::SevenZip:
        archive_write_set_format_7zip(w);
        if (cmd.level == 0)
            options = "7zip:compression=store";
        else if (cmd.level > 0)
            options = "7zip:compression=lzma2,7zip:compression-level=" + std::to_string(cmd.level);
        break;
    case Kind::Tar:
        archive_write_set_format_pax_restricted(w);
        if (plan.compression == u"gzip")
            archive_write_add_filter_gzip(w);
        else if (plan.compression == u"bzip2")
            archive_write_add_filter_bzip2(w);
        else if (plan.compression == u"xz")
            archive_write_add_filter_xz(w);
        if (!plan.compression.empty() && cmd.level > 0)
            options = "compression-level=" + std::to_string(cmd.level);
        break;
    }
    if (!options.empty() && archive_write_set_options(w, options.c_str()) < ARCHIVE_WARN) {
        report = Escaped(platform::Utf16FromNativeName(archive_error_string(w) ? archive_error_string(w) : "options"));
        return kArcErrNotSupported;
    }
    return 0;
}

// A folder the pack holds open, as it was looked at: every entry below it
// is looked at, opened and listed through it by name, never by a path that
// another program could lead elsewhere meanwhile.
struct Held {
    int fd = -1;
    struct stat st {}; // its look, through the descriptor
    std::string rel; // its name inside the archive, for messages ("" at the base)
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { Close(); }
    void Close()
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
};

// Opens name in the folder dir as a folder (never through a link unless
// follow), reading its look from the descriptor. False with errno.
bool OpenFolderAt(int dir, const char* name, bool follow, Held& out)
{
    out.Close();
    out.fd = openat(dir, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    return out.fd >= 0 && fstat(out.fd, &out.st) == 0;
}

// A source entry about to be packed, to the caller's progress; false: stop.
bool ReportSource(const std::string& rel, const struct stat& st)
{
    const std::uint64_t size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    return progress::Entry(platform::Utf16FromNativeName(rel), size);
}

// A report line for what failed with the new archive, "<what>: <why>"; a
// full destination (error) said as such.
std::u16string ArchiveFailure(std::u16string_view what, int error, const std::u16string& why)
{
    if (DestinationFull(error))
        return std::u16string(kDestinationFull) + u'\n';
    return std::u16string(what) + u": " + Escaped(why) + u'\n';
}

// The folder libarchive's writers keep their temporary files in, read as
// they read it: TMPDIR as it stands, else /tmp.
std::u16string WritersTemporaryFolder()
{
    const char* env = std::getenv("TMPDIR");
    return platform::Utf16FromNativeName(env != nullptr ? env : "/tmp");
}

// Where the writer's output goes: the new archive's descriptor, written
// through a callback of our own rather than libarchive's own descriptor
// writer. A 7z archive is assembled whole at the writer's close, out of
// what it compressed into a file of its own meanwhile: the close may write
// for minutes, and a stop asked for then is heard here, at the next
// megabyte. Once the pack has failed, nothing more is written (Refuse): a
// close that only frees the writer's buffers never goes on filling the
// medium.
class ArchiveOutput {
public:
    explicit ArchiveOutput(int fd) : fd_(fd) {}

    // Opens w over the descriptor; libarchive's result.
    int Open(archive* w) { return archive_write_open2(w, this, Opened, Write, nullptr, nullptr); }
    void Refuse() { refused_ = true; }

    // The report line for a write of the writer w that failed, "<what>:
    // <why>". A full medium is the destination's when a write into the
    // archive failed; else the writer met it in its own temporary stream
    // (a 7z writer keeps what it compressed in a file of its own until its
    // close), which lives in the temporary folder, whatever the destination.
    std::u16string FailureLine(archive* w, std::u16string_view what) const
    {
        const int error = archive_errno(w);
        if (DestinationFull(error) && !failed_)
            return std::u16string(kTemporaryFolderFull) + u": " + Escaped(WritersTemporaryFolder()) + u'\n';
        const char* why = archive_error_string(w);
        return ArchiveFailure(what, error, platform::Utf16FromNativeName(why != nullptr ? why : "write error"));
    }

private:
    // Bytes written between two asks of the caller's progress.
    static constexpr std::uint64_t kAskEvery = 1024 * 1024;

    // As libarchive's descriptor writer sets up a regular file: the archive
    // never takes itself in, and its last block is not padded.
    static int Opened(archive* w, void* client)
    {
        struct stat st {};
        if (fstat(static_cast<ArchiveOutput*>(client)->fd_, &st) != 0) {
            archive_set_error(w, errno, "%s", std::strerror(errno));
            return ARCHIVE_FATAL;
        }
        archive_write_set_skip_file(w, st.st_dev, st.st_ino);
        if (archive_write_get_bytes_in_last_block(w) < 0)
            archive_write_set_bytes_in_last_block(w, 1);
        return ARCHIVE_OK;
    }

    static la_ssize_t Write(archive* w, void* client, const void* buffer, size_t length)
    {
        auto* self = static_cast<ArchiveOutput*>(client);
        if (self->refused_) {
            archive_set_error(w, ECANCELED, "the pack has failed: nothing more is written");
            return -1;
        }
        if (self->sinceAsked_ >= kAskEvery) {
            self->sinceAsked_ = 0;
            // No entry's data moves here; the answer is what counts.
            if (!progress::Data(0)) {
                archive_set_error(w, ECANCELED, "%s", progress::kStoppedReason);
                return -1;
            }
        }
        for (;;) {
            const ssize_t n = write(self->fd_, buffer, length);
            if (n > 0) {
                self->sinceAsked_ += static_cast<std::uint64_t>(n);
                return n;
            }
            if (n < 0 && errno == EINTR)
                continue;
            const int error = n < 0 ? errno : EIO;
            archive_set_error(w, error, "%s", std::strerror(error));
            self->failed_ = true;
            return -1;
        }
    }

    int fd_;
    bool refused_ = false;
    bool failed_ = false; // a write into the archive failed
    std::uint64_t sinceAsked_ = 0;
};

class Packer {
public:
    Packer(archive* w, const ArchiveOutput& output, std::u16string& report) : w_(w), output_(output), report_(report)
    {
        disk_.reset(archive_read_disk_new());
        archive_read_disk_set_standard_lookup(disk_.get());
    }

    // name: an entry of folder; rel: its name inside the archive (native
    // bytes). A subfolder's walk holds that subfolder alone: folder is closed
    // meanwhile and opened again through the subfolder's "..", and only
    // while it is the same folder.
    int Add(Held& folder, const std::string& name, const std::string& rel, bool recurse)
    {
        struct stat st {};
        if (fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            report_ += u"not found: " + Escaped(platform::Utf16FromNativeName(rel)) + u'\n';
            return kArcErrNotFound;
        }
        if (const std::u16string_view kind = SpecialKind(st.st_mode); !kind.empty())
            return LeaveOut(kind, rel);
        if (!written_.insert(rel).second)
            return 0;
        if (!ReportSource(rel, st))
            return kArcErrStopped;
        const platform::LookedEntry looked = platform::LookedAt(st);
        if (S_ISDIR(st.st_mode))
            return AddFolder(folder, name, rel, looked, st, recurse);
        if (S_ISREG(st.st_mode))
            return AddFile(folder, name, rel, looked, st);
        // A link: a header alone, from the look.
        Entry entry(archive_entry_new());
        archive_entry_copy_stat(entry.get(), &st);
        NameOwners(entry.get(), st);
        if (S_ISLNK(st.st_mode)) {
            std::vector<char> target(static_cast<size_t>(st.st_size) + 2);
            const ssize_t n = readlinkat(folder.fd, name.c_str(), target.data(), target.size());
            if (n < 0)
                return Failed(u"cannot read", SystemError(errno), rel, kArcErrNotFound);
            if (static_cast<size_t>(n) != static_cast<size_t>(st.st_size))
                return Changed(u"file", rel);
            archive_entry_copy_symlink(entry.get(), std::string(target.data(), static_cast<size_t>(n)).c_str());
        }
        return WriteHeader(entry.get(), rel);
    }

    // Everything folder holds, by name, in name order.
    int AddChildren(Held& folder)
    {
        std::vector<std::string> names;
        if (!ListNames(folder.fd, names))
            return Failed(u"cannot read", SystemError(errno), folder.rel, kArcErrNotFound);
        for (const std::string& n : names)
            if (const int rc = Add(folder, n, folder.rel.empty() ? n : folder.rel + "/" + n, true); rc != 0)
                return rc;
        return 0;
    }

    const std::set<std::string>& Written() const { return written_; }
    size_t LeftOut() const { return leftOut_.size(); }

private:
    // "<what> (<why>): <name>", as an extraction names its entries.
    int Failed(std::u16string_view what, const std::u16string& why, const std::string& rel, int code)
    {
        report_ += std::u16string(what) + u" (" + Escaped(why) + u"): " + Escaped(platform::Utf16FromNativeName(rel))
                   + u'\n';
        return code;
    }

    // A special file is left out, named with its kind, and the pack goes
    // on. Not taken as written: an entry of that name in the archive added
    // to stays as it was.
    int LeaveOut(std::u16string_view kind, const std::string& rel)
    {
        if (leftOut_.insert(rel).second)
            report_ += u"left out (" + std::u16string(kind) + u"): " + Escaped(platform::Utf16FromNativeName(rel))
                       + u'\n';
        return 0;
    }

    // A write into the new archive failed while rel went in: a full
    // medium is the archive's, not the entry's; anything else is told with
    // the entry.
    int WriteFailedAt(const std::string& rel)
    {
        if (!DestinationFull(archive_errno(w_)))
            return Failed(u"cannot write", ErrorText(w_), rel, kArcErrWrite);
        report_ += output_.FailureLine(w_, u"cannot write");
        return kArcErrWrite;
    }

    // An entry that is no longer the one looked at (another program put
    // something else under its name, or wrote into it): nothing of it may go
    // into the archive under the name listed.
    int Changed(std::u16string_view kind, const std::string& rel)
    {
        report_ += std::u16string(kind) + u" changed while packed: " + Escaped(platform::Utf16FromNativeName(rel))
                   + u'\n';
        return kArcErrNotFound;
    }

    static bool ListNames(int fd, std::vector<std::string>& names)
    {
        const int listed = dup(fd);
        DIR* dir = listed < 0 ? nullptr : fdopendir(listed);
        if (dir == nullptr) {
            const int error = errno;
            if (listed >= 0)
                close(listed);
            errno = error;
            return false;
        }
        rewinddir(dir);
        errno = 0;
        while (dirent* d = readdir(dir)) {
            const std::string n = d->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        const int error = errno;
        closedir(dir);
        std::sort(names.begin(), names.end());
        errno = error;
        return error == 0;
    }

    void NameOwners(archive_entry* entry, const struct stat& st)
    {
        if (const char* u = archive_read_disk_uname(disk_.get(), st.st_uid))
            archive_entry_copy_uname(entry, u);
        if (const char* g = archive_read_disk_gname(disk_.get(), st.st_gid))
            archive_entry_copy_gname(entry, g);
    }

    // The header from the look and the open descriptor fd (its extended
    // attributes, ACLs and flags), never from a path.
    int HeaderFrom(int fd, const struct stat& st, const std::string& rel)
    {
        Entry entry(archive_entry_new());
        // What the reader still looks up by a path (a folder's default ACL)
        // it finds through the descriptor, wherever the name leads by now.
        archive_entry_copy_sourcepath(entry.get(), platform::ProcPathOf(fd).c_str());
        archive_entry_copy_pathname(entry.get(), rel.c_str());
        if (archive_read_disk_entry_from_file(disk_.get(), entry.get(), fd, &st) < ARCHIVE_WARN)
            return Failed(u"cannot read", ErrorText(disk_.get()), rel, kArcErrNotFound);
        return WriteHeader(entry.get(), rel);
    }

    int WriteHeader(archive_entry* entry, const std::string& rel)
    {
        archive_entry_copy_pathname(entry, rel.c_str());
        if (archive_write_header(w_, entry) < ARCHIVE_WARN)
            return WriteFailedAt(rel);
        return 0;
    }

    int AddFolder(Held& folder, const std::string& name, const std::string& rel, const platform::LookedEntry& looked,
                  const struct stat& st, bool recurse)
    {
        Held sub;
        sub.rel = rel;
        if (!OpenFolderAt(folder.fd, name.c_str(), false, sub)) {
            // A link or a file where the folder was listed.
            if (errno == ELOOP || errno == ENOTDIR)
                return Changed(u"folder", rel);
            return Failed(u"cannot read", SystemError(errno), rel, kArcErrNotFound);
        }
        if (!platform::IsSameEntry(sub.st, looked))
            return Changed(u"folder", rel);
        if (const int rc = HeaderFrom(sub.fd, st, rel); rc != 0 || !recurse)
            return rc;
        // One folder held at a time, whatever the depth.
        folder.Close();
        if (const int rc = AddChildren(sub); rc != 0)
            return rc;
        Held back;
        if (!OpenFolderAt(sub.fd, "..", true, back) || !platform::IsSameEntry(back.st, platform::LookedAt(folder.st)))
            return Changed(u"folder", folder.rel);
        folder.fd = back.fd;
        back.fd = -1;
        return 0;
    }

    int AddFile(Held& folder, const std::string& name, const std::string& rel, const platform::LookedEntry& looked,
                const struct stat& st)
    {
        // Without waiting and without following a link: something else put
        // in the file's place meanwhile is refused, not read.
        struct stat opened {};
        const int fd = platform::OpenRegularFileAt(folder.fd, name.c_str(), O_NOFOLLOW, &opened);
        if (fd < 0) {
            if (errno == ELOOP || errno == EINVAL || errno == EISDIR || errno == EAGAIN)
                return Changed(u"file", rel);
            return Failed(u"cannot read", SystemError(errno), rel, kArcErrNotFound);
        }
        int result = platform::IsLookedEntry(opened, looked) ? HeaderFrom(fd, st, rel) : Changed(u"file", rel);
        if (result == 0 && st.st_size > 0)
            result = CopyData(fd, rel);
        // What went in is the entry its header was made from, unchanged.
        if (result == 0 && !platform::StillLookedEntry(fd, looked))
            result = Changed(u"file", rel);
        close(fd);
        return result;
    }

    int CopyData(int fd, const std::string& rel)
    {
        std::vector<char> buf(256 * 1024);
        for (off_t at = 0;;) {
            const ssize_t n = pread(fd, buf.data(), buf.size(), at);
            if (n == 0)
                return 0;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return Failed(u"cannot read", SystemError(errno), rel, kArcErrNotFound);
            }
            if (archive_write_data(w_, buf.data(), static_cast<size_t>(n)) < 0)
                return WriteFailedAt(rel);
            at += n;
            if (!progress::Data(static_cast<std::uint64_t>(n)))
                return kArcErrStopped;
        }
    }

    archive* w_;
    const ArchiveOutput& output_;
    std::u16string& report_;
    std::unique_ptr<archive, DiskDeleter> disk_;
    std::set<std::string> written_;
    std::set<std::string> leftOut_;
};

// The report of an existing archive whose data fails a check: the "damage:"
// line carries the library's reason, as an extraction's does.
int Damaged(const std::u16string& why, std::u16string& report)
{
    const std::u16string shown = Escaped(why);
    report += u"damage: " + shown + u"\nthe existing archive is damaged: " + shown + u'\n';
    return kArcErrBroken;
}

// The same for a stream that failed: damage, or more memory asked for than
// its decoder may take, which is no damage.
int StreamFailed(const DecodedStream& stream, std::u16string& report)
{
    const std::u16string why = platform::Utf16FromNativeName(stream.Error());
    if (!stream.OverLimit())
        return Damaged(why, report);
    report += u"memory limit: " + Escaped(why) + u'\n';
    return kArcErrNotSupported;
}

// libarchive's text for a failed write into the new archive.
int WriteFailed(archive* w, const ArchiveOutput& output, std::u16string& report)
{
    report += output.FailureLine(w, u"cannot write the new archive");
    return kArcErrWrite;
}

// The entries of an archive that is already there go into the new one first,
// except those the command packs again, each under the name it was stored
// with. Damaged data fails the pack: it is never carried into an archive
// whose checks would then vouch for it.
int CarryOver(Dialect dialect, const std::u16string& path, archive* w, const ArchiveOutput& output,
              const std::set<std::string>& replaced, std::u16string& report)
{
    std::u16string why;
    DataReader r = OpenDataReader(dialect, path, {}, &why);
    if (!r.reader) {
        if (r.StreamFailed())
            return StreamFailed(*r.stream, report);
        report += u"the existing archive cannot be read: " + Escaped(why) + u'\n';
        return kArcErrArchiveOpen;
    }
    archive_entry* entry = nullptr;
    std::vector<char> buf(256 * 1024);
    StoredNames stored;
    bool first = true;
    for (;;) {
        const int rc = archive_read_next_header(r.reader.get(), &entry);
        if (rc == ARCHIVE_EOF)
            break;
        if (rc < ARCHIVE_WARN)
            return r.StreamFailed() ? StreamFailed(*r.stream, report) : Damaged(ErrorText(r.reader.get()), report);
        if (!FormatIsOurs(dialect, r.reader.get())) {
            report += u"the existing archive is not of this library's kinds\n";
            return kArcErrNotArchive;
        }
        if (first && (archive_format(r.reader.get()) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP)
            stored = StoredNames(ReadZipStoredNames(ToNative(path)));
        first = false;
        const char* name = archive_entry_pathname(entry);
        if (name == nullptr)
            name = archive_entry_pathname_utf8(entry);
        // A name flagged as UTF-8 that is none has no form libarchive can
        // give; the entry is never carried over nameless.
        if (name == nullptr || *name == '\0')
            return Damaged(u"an entry's name cannot be read", report);
        archive_entry_copy_pathname(entry, stored.Take(name).c_str());
        const std::u16string carried = EntryName(entry);
        if (replaced.count(ToNative(carried)) != 0)
            continue;
        if (!ReportEntry(entry, carried))
            return kArcErrStopped;
        if (archive_write_header(w, entry) < ARCHIVE_WARN)
            return WriteFailed(w, output, report);
        // A size in a header is a claim; the new archive's header repeats it,
        // and its writer would fill up what the data does not bear out.
        const bool sized = archive_entry_size_is_set(entry) != 0;
        const std::int64_t claimed = sized ? archive_entry_size(entry) : 0;
        std::int64_t copied = 0;
        for (;;) {
            // A warning (a failed CRC) is negative here too.
            const la_ssize_t n = archive_read_data(r.reader.get(), buf.data(), buf.size());
            if (n == 0)
                break;
            if (n < 0)
                return Damaged(ErrorText(r.reader.get()), report);
            copied += n;
            if (sized && copied > claimed)
                break;
            if (archive_write_data(w, buf.data(), static_cast<size_t>(n)) != n)
                return WriteFailed(w, output, report);
            if (!progress::Data(static_cast<std::uint64_t>(n)))
                return kArcErrStopped;
        }
        if (sized && copied != claimed)
            return Damaged(u"the data does not match the size in the header", report);
    }
    if (r.stream) {
        switch (r.FinishStream()) {
        case StreamEnd::Sound:
            break;
        case StreamEnd::Damaged:
            return StreamFailed(*r.stream, report);
        case StreamEnd::Unchecked:
            report += u"unchecked: " + Escaped(platform::Utf16FromNativeName(r.stream->Note())) + u'\n';
            break;
        case StreamEnd::TrailDamaged:
            // The new archive takes the entries only, not what followed them.
            report += u"trailing damage: " + Escaped(platform::Utf16FromNativeName(r.stream->Error())) + u'\n';
            break;
        }
    }
    return 0;
}

// A name of the command (rel, below base) packed through the folder that
// holds its last part; the folders on its way are the ones it names.
int AddNamed(Packer& packer, Held& base, const std::string& rel, bool recurse, std::u16string& report)
{
    const size_t slash = rel.find_last_of('/');
    if (slash == std::string::npos)
        return packer.Add(base, rel, rel, recurse);
    Held parent;
    parent.rel = rel.substr(0, slash);
    if (!OpenFolderAt(base.fd, parent.rel.c_str(), true, parent)) {
        report += u"not found: " + Escaped(platform::Utf16FromNativeName(rel)) + u'\n';
        return kArcErrNotFound;
    }
    return packer.Add(parent, rel.substr(slash + 1), rel, recurse);
}

// The folder the archive goes into, held as the caller names it (links
// followed, as a selection's folder is): the new archive is made in it and
// named through it.
struct ArchivePlace {
    int fd = -1;
    std::string name;   // the archive's last part
    std::string prefix; // the caller's path up to that part, for messages
    ArchivePlace() = default;
    ArchivePlace(const ArchivePlace&) = delete;
    ArchivePlace& operator=(const ArchivePlace&) = delete;
    ~ArchivePlace()
    {
        if (fd >= 0)
            close(fd);
    }
    // False with errno.
    bool Open(const std::string& target)
    {
        const size_t slash = target.find_last_of('/');
        prefix = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        name = target.substr(prefix.size());
        if (name.empty()) {
            errno = EISDIR;
            return false;
        }
        fd = open(prefix.empty() ? "." : prefix.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        return fd >= 0;
    }
};

// A new file (mode 0600) beside the archive under a fresh name
// "<archive>.XXXXXX", made exclusively in the folder held; -1 with errno.
int MakeBeside(const ArchivePlace& place, std::string& temp)
{
    return platform::MakeNewFile(place.fd, place.name + '.', platform::NewFileName::Hidden, temp);
}

} // namespace

int Pack(Dialect dialect, const ParsedCommand& cmd, std::u16string& report)
{
    Plan plan;
    if (const int rc = ChoosePlan(dialect, cmd, plan, report); rc != 0)
        return rc;
    std::string base = ToNative(cmd.folder);
    if (!base.empty() && base.back() != '/')
        base += '/';
    // What goes in, checked before anything is written.
    std::vector<std::pair<std::string, bool>> sources; // name, recurse
    bool everything = cmd.names.empty();
    for (const NamePattern& p : cmd.names) {
        if (p.kind == NamePattern::All) {
            everything = true;
            continue;
        }
        if (!IsSafeRelativeName(NormaliseName(p.text))) {
            report += u"refused (not a relative name): " + Escaped(p.text) + u'\n';
            return kArcErrRefused;
        }
        sources.emplace_back(ToNative(NormaliseName(p.text)), p.kind == NamePattern::Folder || cmd.recurse);
    }

    // What stands at the archive's name is read to be added to: a FIFO,
    // socket or device there is refused before anything is written.
    if (const std::u16string refused = ArchiveRefusal(cmd.archive); !refused.empty()) {
        report += u"the existing archive cannot be read: " + Escaped(refused) + u'\n';
        return kArcErrArchiveOpen;
    }
    ArchivePlace place;
    std::string temp;
    const int fd = place.Open(ToNative(cmd.archive)) ? MakeBeside(place, temp) : -1;
    if (fd < 0) {
        const int error = errno;
        report += ArchiveFailure(u"cannot create the archive", error, SystemError(error));
        return kArcErrWrite;
    }
    Writer w(archive_write_new());
    ArchiveOutput output(fd);
    // The old archive whose entries the new one carries over (none: a new
    // archive): only that file is replaced.
    platform::LookedEntry carried;
    size_t leftOut = 0;
    int rc = Configure(w.get(), cmd, plan, report);
    bool opened = false;
    if (rc == 0 && output.Open(w.get()) != ARCHIVE_OK)
        rc = WriteFailed(w.get(), output, report);
    else if (rc == 0)
        opened = true;
    if (rc == 0) {
        Packer packer(w.get(), output, report);
        Held held;
        // The base folder as the caller names it; below it, nothing is
        // followed but the parts of a name the command gives.
        if (!OpenFolderAt(AT_FDCWD, base.empty() ? "." : base.c_str(), true, held)) {
            report += u"cannot read (" + Escaped(SystemError(errno))
                      + u"): " + Escaped(platform::Utf16FromNativeName(base)) + u'\n';
            rc = kArcErrNotFound;
        }
        if (rc == 0 && everything)
            rc = packer.AddChildren(held);
        for (size_t i = 0; rc == 0 && i < sources.size(); ++i)
            rc = AddNamed(packer, held, sources[i].first, sources[i].second, report);
        // The name itself, as the check before the rename sees it: an
        // archive reached through a link is carried over from the link's
        // end and the new one takes the link's name.
        struct stat st {};
        if (rc == 0 && fstatat(place.fd, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            carried = platform::LookedAt(st);
            rc = CarryOver(dialect, cmd.archive, w.get(), output, packer.Written(), report);
        }
        leftOut = packer.LeftOut();
    }
    // A close that fails has failed the pack, once: a writer closed again
    // would run its close anew over what the failed one left (a 7z writer
    // then goes round for ever).
    if (rc == 0 && archive_write_close(w.get()) != ARCHIVE_OK) {
        rc = progress::Stopped() ? kArcErrStopped : WriteFailed(w.get(), output, report);
        opened = false;
    }
    // A pack that failed writes nothing more: a writer would fill the entry
    // it was in up to the size its header claimed, which an archive of a few
    // bytes sets to gigabytes, and a 7z writer would assemble the whole
    // archive. Closed after that, it frees its buffers (it does not when
    // freed failed); the rest goes with the temporary file.
    if (rc != 0 && opened) {
        output.Refuse();
        archive_write_fail(w.get());
        archive_write_close(w.get());
    }
    w.reset();
    // Made 0600; an archive is an ordinary file.
    if (rc == 0)
        fchmod(fd, 0644);
    // The temporary archive as the pack leaves it: it goes again only while
    // it still is.
    platform::FileIdentity made;
    platform::ReadIdentity(fd, made);
    const bool closed = close(fd) == 0;
    if (rc == 0 && !closed) {
        const int error = errno;
        report += ArchiveFailure(u"cannot write the new archive", error, SystemError(error));
        rc = kArcErrWrite;
    }
    const std::u16string shownTemp = Escaped(platform::Utf16FromNativeName(place.prefix + temp));
    if (rc == 0 && !platform::IsStillMade(place.fd, temp.c_str(), made)) {
        // A link or another file put under the temporary name meanwhile is
        // never given the archive's name.
        report += u"cannot put the new archive in place (another program replaced it meanwhile): " + shownTemp
                  + u'\n';
        rc = kArcErrWrite;
    }
    if (rc == 0) {
        // Another program may have saved a file under the name meanwhile:
        // a new archive never takes the place of one, and an added-to one
        // replaces only the archive it carried over.
        const char* name = place.name.c_str();
        int error = 0;
        if (carried.Inode == 0)
            error = platform::NameWithoutReplacing(place.fd, temp.c_str(), place.fd, name);
        else if (!platform::StillLookedEntryAt(place.fd, name, carried))
            error = errno != 0 ? errno : ESTALE;
        else if (renameat(place.fd, temp.c_str(), place.fd, name) != 0)
            error = errno;
        if (error == EEXIST || error == ESTALE || error == ENOENT)
            report += u"cannot put the new archive in place (another program changed what stands under its "
                      u"name meanwhile): "
                      + Escaped(cmd.archive) + u'\n';
        else if (error != 0)
            report += u"cannot put the new archive in place: " + Escaped(SystemError(error)) + u'\n';
        if (error != 0)
            rc = kArcErrWrite;
    }
    if (rc == 0) {
        // First, so that a caller whose buffer is too short for every name
        // still learns how many are missing from the archive.
        if (leftOut > 0)
            report.insert(0, u"entries left out: " + Count(leftOut) + u'\n');
        return rc;
    }
    switch (platform::RemoveMadeFile(place.fd, temp.c_str(), made)) {
    case platform::MadeFileRemoval::Changed:
        report += u"not removed (changed by another program): " + shownTemp + u'\n';
        break;
    case platform::MadeFileRemoval::Failed:
        report += u"cannot remove (" + Escaped(SystemError(errno)) + u"): " + shownTemp + u'\n';
        break;
    case platform::MadeFileRemoval::Removed:
    case platform::MadeFileRemoval::Gone:
        break;
    }
    return rc;
}

} // namespace arcshim
