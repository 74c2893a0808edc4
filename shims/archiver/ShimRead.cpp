/*
 * Builds libarchive readers that accept only each dialect's formats, and opens them over a
 * descriptor of its own (FileSource). The read, skip and seek callbacks report the file offset to
 * the thread's progress and fail once a stop is asked for. A reader is made by NewReader, opened
 * by OpenFileSource (OpenReader does both) and freed through ReaderDeleter; the FileSource lives
 * until libarchive calls its close callback. The rest turns entry names into normalised UTF-16,
 * checks them for use below a folder, matches them against wildcards and words open failures.
 */
#include "shims/archiver/ShimRead.h"

#include "platform/NativeNameUtf16.h"
#include "platform/RegularFile.h"
#include "shims/archiver/ShimProgress.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace arcshim {

namespace {

// Whether a name converted by Utf16FromNativeName was valid UTF-8: the
// conversion escapes every invalid byte as U+DC80..U+DCFF.
bool WasValidUtf8(std::u16string_view converted)
{
    for (const char16_t c : converted)
        if (c >= 0xDC80 && c <= 0xDCFF)
            return false;
    return true;
}

// Gives false, leaving out untouched, when iconv has no CP932 converter or the bytes do not
// convert; the caller then keeps the escaped native form.
bool DecodeCp932(std::string_view bytes, std::u16string& out)
{
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // Every CP932 character, of one byte or two, becomes one UTF-16 unit, so two output bytes per
    // input byte suffice; the 8 spare bytes are slack.
    std::vector<char> buf(bytes.size() * 2 + 8);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* dst = buf.data();
    size_t outLeft = buf.size();
    // The second call, with no input, flushes any pending shift state into the output; either call
    // failing rejects the whole name.
    const bool ok = iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1)
                    && iconv(cd, nullptr, nullptr, &dst, &outLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (!ok)
        return false;
    // The bytes written are the buffer's size minus what is left, halved into UTF-16LE units.
    const size_t units = (buf.size() - outLeft) / 2;
    out.resize(units);
    std::memcpy(out.data(), buf.data(), units * 2);
    return true;
}

// Why the archive at path was not opened (error), as the reader tells it.
std::string NotOpenedWhy(const std::string& path, int error)
{
    // EINVAL is taken as the not-a-regular-file refusal, the same code ArchiveRefusal tests; any
    // other errno is worded by strerror.
    if (error == EINVAL)
        return path + ": " + kNotRegularReason;
    return "Failed to open '" + path + "': " + std::strerror(error);
}

// The archive file under a reader: read, skipped and sought through a
// descriptor of our own, so that every read reports how far the reading is
// and hears a stop asked for meanwhile (a solid block skipped, a long
// listing), which libarchive's own file reader would not.
class FileSource {
public:
    static int Open(archive* a, const std::string& path)
    {
        auto source = std::make_unique<FileSource>();
        source->path_ = path;
        // A regular file only, looked at before it is opened and opened
        // without waiting: a FIFO would hold the thread until a writer came.
        struct stat st {};
        source->fd_ = platform::OpenRegularFileAt(AT_FDCWD, path.c_str(), 0, &st);
        if (source->fd_ < 0) {
            archive_set_error(a, errno, "%s", NotOpenedWhy(path, errno).c_str());
            return ARCHIVE_FATAL;
        }
        // Kept as the total that every progress report gives beside at_.
        source->size_ = static_cast<std::uint64_t>(st.st_size);
        // All callbacks are set before archive_read_open1, which calls Read at once to find the
        // format.
        archive_read_set_callback_data(a, source.get());
        archive_read_set_read_callback(a, Read);
        archive_read_set_skip_callback(a, Skip);
        archive_read_set_seek_callback(a, Seek);
        archive_read_set_close_callback(a, Close);
        // The reader owns it from here; its close callback frees it, also
        // when the open fails.
        source.release();
        return archive_read_open1(a);
    }
    ~FileSource()
    {
        if (fd_ >= 0)
            close(fd_);
    }

private:
    bool Stopped(archive* a)
    {
        // Each read, skip or seek first reports at_ of size_; a false answer is written into the
        // reader as ECANCELED, so its caller sees the stop as the error.
        if (progress::Archive(at_, size_))
            return false;
        archive_set_error(a, ECANCELED, "%s", progress::kStoppedReason);
        return true;
    }
    static la_ssize_t Read(archive* a, void* client, const void** buffer)
    {
        auto* self = static_cast<FileSource*>(client);
        if (self->Stopped(a))
            return -1;
        *buffer = self->buffer_.data();
        for (;;) {
            // A short read is passed on as it is; 0 at the file's end tells libarchive the data is
            // over.
            const ssize_t n = read(self->fd_, self->buffer_.data(), self->buffer_.size());
            if (n >= 0) {
                self->at_ += static_cast<std::uint64_t>(n);
                return n;
            }
            // EINTR only retries the read; any other failure ends the reading with errno.
            if (errno != EINTR) {
                archive_set_error(a, errno, "Error reading '%s'", self->path_.c_str());
                return -1;
            }
        }
    }
    static la_int64_t Skip(archive* a, void* client, la_int64_t request)
    {
        auto* self = static_cast<FileSource*>(client);
        // 0: libarchive reads on instead (and a read after a stop fails).
        if (self->Stopped(a))
            return 0;
        const off_t to = lseek(self->fd_, static_cast<off_t>(request), SEEK_CUR);
        if (to < 0)
            return 0;
        // at_ holds the offset before the seek, so the difference is what was skipped: at_ 100,
        // request 50, lseek gives 150, skipped 50.
        const la_int64_t skipped = static_cast<la_int64_t>(static_cast<std::uint64_t>(to) - self->at_);
        self->at_ = static_cast<std::uint64_t>(to);
        return skipped;
    }
    static la_int64_t Seek(archive* a, void* client, la_int64_t offset, int whence)
    {
        auto* self = static_cast<FileSource*>(client);
        if (self->Stopped(a))
            return ARCHIVE_FATAL;
        const off_t to = lseek(self->fd_, static_cast<off_t>(offset), whence);
        if (to < 0) {
            archive_set_error(a, errno, "Error seeking in '%s'", self->path_.c_str());
            return ARCHIVE_FATAL;
        }
        self->at_ = static_cast<std::uint64_t>(to);
        return to;
    }
    // Frees the source and closes its descriptor; it runs once the reader is closed or freed.
    static int Close(archive*, void* client)
    {
        delete static_cast<FileSource*>(client);
        return ARCHIVE_OK;
    }

    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t at_ = 0;
    // One 64 KiB buffer is reused for every read; the pointer handed to libarchive is valid only
    // until the next Read.
    std::vector<char> buffer_ = std::vector<char>(64 * 1024);
};

} // namespace

int OpenFileSource(archive* a, const std::string& nativePath) { return FileSource::Open(a, nativePath); }

std::u16string ArchiveRefusal(const std::u16string& path)
{
    const std::string native = ToNative(path);
    struct stat st {};
    // A regular file, or a failure other than EINVAL (missing, a folder), yields no refusal here.
    if (platform::LookAtRegularFile(AT_FDCWD, native.c_str(), 0, st) || errno != EINVAL)
        return {};
    return platform::Utf16FromNativeName(NotOpenedWhy(native, EINVAL));
}

void ReaderDeleter::operator()(archive* a) const { archive_read_free(a); }

std::string ToNative(const std::u16string& text) { return platform::NativeNameFromUtf16(text); }

std::u16string ErrorText(archive* a)
{
    const char* text = archive_error_string(a);
    return platform::Utf16FromNativeName(text != nullptr ? text : "unknown error");
}

Reader NewReader(Dialect dialect, const std::u16string& password)
{
    Reader r(archive_read_new());
    archive* a = r.get();
    // Only the formats listed here are enabled, so an archive of another kind fails to open;
    // FormatIsOurs checks the format that was found against the same lists.
    switch (dialect) {
    case Dialect::Lha:
        archive_read_support_format_lha(a);
        break;
    case Dialect::SevenZip:
        archive_read_support_format_7zip(a);
        archive_read_support_format_zip(a);
        archive_read_support_format_tar(a);
        archive_read_support_format_gnutar(a);
        break;
    case Dialect::UnZip:
    case Dialect::Zip32J:
        archive_read_support_format_zip(a);
        break;
    case Dialect::Tar:
        archive_read_support_format_tar(a);
        archive_read_support_format_gnutar(a);
        break;
    case Dialect::Cab:
        archive_read_support_format_cab(a);
        break;
    case Dialect::Unrar:
        archive_read_support_format_rar(a);
        archive_read_support_format_rar5(a);
        break;
    }
    // Every compression filter is enabled, so a compressed tar, for one, opens under Tar.
    archive_read_support_filter_all(a);
    if (!password.empty())
        archive_read_add_passphrase(a, ToNative(password).c_str());
    return r;
}

Reader OpenReader(Dialect dialect, const std::u16string& path, const std::u16string& password,
                  std::u16string* error)
{
    Reader r = NewReader(dialect, password);
    // On failure the reader is freed as r goes out of scope, after its error text has been copied.
    if (OpenFileSource(r.get(), ToNative(path)) != ARCHIVE_OK) {
        if (error != nullptr)
            *error = ErrorText(r.get());
        return nullptr;
    }
    return r;
}

bool FormatIsOurs(Dialect dialect, archive* a)
{
    // The mask drops the variant bits, so GNU tar, for one, compares equal to ARCHIVE_FORMAT_TAR.
    const int base = archive_format(a) & ARCHIVE_FORMAT_BASE_MASK;
    switch (dialect) {
    case Dialect::Lha:
        return base == ARCHIVE_FORMAT_LHA;
    case Dialect::SevenZip:
        return base == ARCHIVE_FORMAT_7ZIP || base == ARCHIVE_FORMAT_ZIP || base == ARCHIVE_FORMAT_TAR;
    case Dialect::UnZip:
    case Dialect::Zip32J:
        return base == ARCHIVE_FORMAT_ZIP;
    case Dialect::Tar:
        return base == ARCHIVE_FORMAT_TAR;
    case Dialect::Cab:
        return base == ARCHIVE_FORMAT_CAB;
    case Dialect::Unrar:
        return base == ARCHIVE_FORMAT_RAR || base == ARCHIVE_FORMAT_RAR_V5;
    }
    // Reached only for a value outside the enum.
    return false;
}

bool ReportEntry(archive_entry* entry, const std::u16string& name)
{
    // An unset size, or one of 0 or below, is reported as 0 (unknown).
    const bool sized = archive_entry_size_is_set(entry) != 0 && archive_entry_size(entry) > 0;
    return progress::Entry(name, sized ? static_cast<std::uint64_t>(archive_entry_size(entry)) : 0);
}

std::u16string NormaliseName(std::u16string name)
{
    // Trailing slashes go first, then each leading "./": "././x/" becomes "./x", then "x". "/"
    // stays as it is, and "./" ends as ".".
    while (name.size() > 1 && name.back() == u'/')
        name.pop_back();
    while (name.size() > 2 && name.compare(0, 2, u"./") == 0)
        name.erase(0, 2);
    return name;
}

std::u16string EntryName(archive_entry* entry)
{
    // The stored bytes first: libarchive's UTF-8 form of a name goes through
    // the process locale, which a library must not depend on. A name it could
    // only keep in that form (a flagged UTF-8 name in a non-UTF-8 locale) is
    // taken from there.
    const char* raw = archive_entry_pathname(entry);
    std::u16string name;
    if (raw == nullptr) {
        const char* utf8 = archive_entry_pathname_utf8(entry);
        name = platform::Utf16FromNativeName(utf8 != nullptr ? utf8 : "");
    } else {
        name = platform::Utf16FromNativeName(raw);
        std::u16string old;
        // Only a name that was not valid UTF-8 is tried as CP932; if that fails too, the escaped
        // bytes stay.
        if (!WasValidUtf8(name) && DecodeCp932(raw, old))
            name = std::move(old);
    }
    return NormaliseName(std::move(name));
}

bool IsSafeRelativeName(const std::u16string& name)
{
    if (name.empty() || name[0] == u'/')
        return false;
    size_t start = 0;
    // Running to start == size makes a trailing "/" yield an empty final part, so "a/b/" is
    // refused, as is "a//b".
    while (start <= name.size()) {
        size_t end = name.find(u'/', start);
        if (end == std::u16string::npos)
            end = name.size();
        const std::u16string_view part(name.data() + start, end - start);
        if (part.empty() || part == u"." || part == u".." || part.find(u'\0') != std::u16string_view::npos)
            return false;
        start = end + 1;
    }
    return true;
}

bool WildcardMatch(std::u16string_view p, std::u16string_view t)
{
    // star is the latest "*" seen and mark the text position it began at; a mismatch retries with
    // that "*" taking one more character.
    size_t pi = 0, ti = 0, star = std::u16string_view::npos, mark = 0;
    while (ti < t.size()) {
        // Pattern "a*c" against "abbc": "a" matches, "*" is noted with mark 1, "c" fails against
        // "b" twice, each time advancing mark, then matches at index 3.
        if (pi < p.size() && (p[pi] == u'?' || p[pi] == t[ti])) {
            ++pi;
            ++ti;
        } else if (pi < p.size() && p[pi] == u'*') {
            star = pi++;
            mark = ti;
        } else if (star != std::u16string_view::npos) {
            pi = star + 1;
            ti = ++mark;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "ab*" matches "ab".
    while (pi < p.size() && p[pi] == u'*')
        ++pi;
    return pi == p.size();
}

} // namespace arcshim
