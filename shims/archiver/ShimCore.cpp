#include "shims/archiver/ShimCore.h"

#include "platform/CommandLineSplit.h"
#include "platform/LookedEntry.h"
#include "platform/NativeNameUtf16.h"
#include "shims/archiver/ArchiverExports.h"
#include "shims/archiver/ShimOperations.h"
#include "shims/archiver/ShimProgress.h"
#include "shims/archiver/ShimRead.h"
#include "shims/archiver/ShimStream.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <deque>
#include <locale.h>
#include <map>
#include <memory>
#include <mutex>

namespace arcshim {

namespace {

struct OpenedArchive {
    // A deque: a listing of 100,000 entries grows without moving them all
    // again at each doubling.
    std::deque<ListedEntry> entries;
    // The method texts met, and for each entry the index of its own: most
    // archives use one or two.
    std::vector<std::u16string> methods;
    std::vector<std::uint16_t> methodOf;
    std::uint64_t fileSize = 0;
    std::uint64_t originalSize = 0;
    std::vector<std::u16string> masks;
    size_t cursor = 0;
    bool walking = false;
};

// Handles are ids, never pointers: the program keeps them in 32 bits.
struct HandleTable {
    std::mutex lock;
    std::map<std::uint32_t, std::shared_ptr<OpenedArchive>> open;
    std::uint32_t next = 1;
};

HandleTable& Handles()
{
    static HandleTable table;
    return table;
}

std::shared_ptr<OpenedArchive> Find(std::uint32_t handle)
{
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> guard(t.lock);
    const auto it = t.open.find(handle);
    return it == t.open.end() ? nullptr : it->second;
}

std::atomic<int> g_running{0};

// The reader of the last check that answered 1, kept for the OpenArchive
// that follows it (a pane checks, then opens): reading a zip's first header
// already reads its whole central directory, and the open would read it
// again. Taken only for the same library kind and path while the file is
// the one checked; any other check, open or command releases it.
struct CheckedReader {
    Dialect dialect = Dialect::Lha;
    std::u16string path;
    platform::LookedEntry identity;
    DataReader data;
    archive_entry* first = nullptr;
    int firstRc = ARCHIVE_OK;
};

struct CheckedSlot {
    std::mutex lock;
    CheckedReader kept;
};

CheckedSlot& Checked()
{
    static CheckedSlot slot;
    return slot;
}

void KeepChecked(CheckedReader checked)
{
    CheckedSlot& slot = Checked();
    std::lock_guard<std::mutex> guard(slot.lock);
    slot.kept = std::move(checked);
}

void ReleaseChecked()
{
    CheckedReader old;
    CheckedSlot& slot = Checked();
    std::lock_guard<std::mutex> guard(slot.lock);
    old = std::move(slot.kept);
}

// The kept reader when it was made for this path and kind and the file has
// not changed since; else an empty one. The slot is empty afterwards.
CheckedReader TakeChecked(Dialect dialect, const std::u16string& path)
{
    CheckedReader taken;
    {
        CheckedSlot& slot = Checked();
        std::lock_guard<std::mutex> guard(slot.lock);
        taken = std::move(slot.kept);
        slot.kept = CheckedReader();
    }
    struct stat now {};
    if (!taken.data.reader || taken.dialect != dialect || taken.path != path || stat(ToNative(path).c_str(), &now) != 0
        || !platform::IsLookedEntry(now, taken.identity))
        return CheckedReader();
    return taken;
}

// libarchive converts names through the locale. The program's locale is not
// ours to change, so each call runs under a UTF-8 locale of this thread only.
class ThreadUtf8Locale {
public:
    ThreadUtf8Locale()
    {
        static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (utf8 != static_cast<locale_t>(nullptr))
            old_ = uselocale(utf8);
    }
    ~ThreadUtf8Locale()
    {
        if (old_ != static_cast<locale_t>(nullptr))
            uselocale(old_);
    }
    ThreadUtf8Locale(const ThreadUtf8Locale&) = delete;
    ThreadUtf8Locale& operator=(const ThreadUtf8Locale&) = delete;

private:
    locale_t old_ = static_cast<locale_t>(nullptr);
};

EntryTime TimeOf(bool set, std::int64_t seconds, long nanoseconds)
{
    EntryTime t;
    t.set = set;
    t.seconds = seconds;
    t.nanoseconds = nanoseconds;
    return t;
}

std::u16string MethodText(const DataReader& r)
{
    archive* a = r.reader.get();
    std::u16string method;
    if (const char* f = archive_format_name(a))
        method = platform::Utf16FromNativeName(f);
    for (int i = archive_filter_count(a) - 2; i >= 0; --i) {
        if (archive_filter_code(a, i) == ARCHIVE_FILTER_NONE)
            continue;
        if (const char* name = archive_filter_name(a, i))
            method += u" + " + platform::Utf16FromNativeName(name);
    }
    if (r.stream && !r.stream->Method().empty())
        method += u" + " + platform::Utf16FromNativeName(r.stream->Method());
    return method;
}

bool Matches(const OpenedArchive& arc, const ListedEntry& e)
{
    if (arc.masks.empty())
        return true;
    for (const std::u16string& m : arc.masks)
        if (WildcardMatch(m, e.name))
            return true;
    return false;
}

int Advance(OpenedArchive& arc)
{
    while (arc.cursor < arc.entries.size()) {
        if (Matches(arc, arc.entries[arc.cursor]))
            return 0;
        ++arc.cursor;
    }
    arc.walking = false;
    return kArcEnd;
}

// A compressed file in which no archive shows, but whose stream fails a check
// early, is a damaged compressed tar to the libraries that read those: it is
// theirs to report, with the decoder's reason. Empty for any other file.
std::u16string DamagedCompressedTar(Dialect dialect, const std::u16string& path)
{
    if (dialect != Dialect::Tar && dialect != Dialect::SevenZip)
        return {};
    return EarlyStreamDamage(path);
}

} // namespace

int CheckArchive(Dialect dialect, const std::u16string& path)
{
    ThreadUtf8Locale utf8;
    ReleaseChecked();
    if (!ArchiveRefusal(path).empty())
        return 0;
    struct stat before {};
    const bool known = stat(ToNative(path).c_str(), &before) == 0;
    // Read as an extraction reads it: a compressed file through our decoders.
    DataReader r = OpenDataReader(dialect, path);
    archive_entry* entry = nullptr;
    const int rc = r.reader ? archive_read_next_header(r.reader.get(), &entry) : ARCHIVE_FATAL;
    if (rc < ARCHIVE_WARN && rc != ARCHIVE_EOF)
        return DamagedCompressedTar(dialect, path).empty() ? 0 : 1;
    if (!FormatIsOurs(dialect, r.reader.get()))
        return 0;
    if (known)
        KeepChecked(CheckedReader{dialect, path, platform::LookedAt(before), std::move(r), entry, rc});
    return 1;
}

namespace {
thread_local std::u16string g_openError;
} // namespace

const std::u16string& LastOpenError() { return g_openError; }

std::uint32_t OpenArchive(Dialect dialect, const std::u16string& path)
{
    ThreadUtf8Locale utf8;
    progress::Scope scope;
    g_openError = ArchiveRefusal(path);
    if (!g_openError.empty())
        return 0;
    CheckedReader checked = TakeChecked(dialect, path);
    DataReader& data = checked.data;
    archive_entry* entry = checked.first;
    int rc = checked.firstRc;
    if (!data.reader) {
        data = OpenDataReader(dialect, path, {}, &g_openError);
        rc = data.reader ? archive_read_next_header(data.reader.get(), &entry) : ARCHIVE_FATAL;
    }
    Reader& r = data.reader;
    auto arc = std::make_shared<OpenedArchive>();
    const char* lastFormatName = nullptr;
    std::uint16_t lastMethod = 0;
    for (;; rc = archive_read_next_header(r.get(), &entry)) {
        if (rc == ARCHIVE_EOF)
            break;
        if (rc < ARCHIVE_WARN) {
            if (progress::Stopped()) {
                g_openError = progress::kStoppedText;
                return 0;
            }
            if (r)
                g_openError = ErrorText(r.get());
            if (const std::u16string damage = DamagedCompressedTar(dialect, path); !damage.empty())
                g_openError = damage;
            return 0;
        }
        if (!FormatIsOurs(dialect, r.get())) {
            g_openError = u"not an archive of this library";
            return 0;
        }
        ListedEntry& e = arc->entries.emplace_back(); // filled in place
        e.name = EntryName(entry);
        if (!progress::Entry(e.name, 0)) {
            g_openError = progress::kStoppedText;
            return 0;
        }
        e.sizeSet = archive_entry_size_is_set(entry) != 0;
        e.size = e.sizeSet ? static_cast<std::uint64_t>(archive_entry_size(entry)) : 0;
        e.written = TimeOf(archive_entry_mtime_is_set(entry), archive_entry_mtime(entry), archive_entry_mtime_nsec(entry));
        e.created = TimeOf(archive_entry_birthtime_is_set(entry), archive_entry_birthtime(entry),
                           archive_entry_birthtime_nsec(entry));
        e.accessed = TimeOf(archive_entry_atime_is_set(entry), archive_entry_atime(entry), archive_entry_atime_nsec(entry));
        const mode_t mode = archive_entry_mode(entry);
        if (archive_entry_filetype(entry) == AE_IFDIR)
            e.attributes |= kArcAttrDirectory;
        if ((mode & 0200) == 0)
            e.attributes |= kArcAttrReadOnly;
        const size_t slash = e.name.rfind(u'/');
        const size_t start = slash == std::u16string::npos ? 0 : slash + 1;
        if (start < e.name.size() && e.name[start] == u'.' && e.name != u"." && e.name != u"..")
            e.attributes |= kArcAttrHidden;
        arc->originalSize += e.size;
        // The format's name is a constant text of libarchive: the same pointer
        // means the same method as the entry before.
        const char* formatName = archive_format_name(r.get());
        if (arc->methods.empty() || formatName != lastFormatName) {
            std::u16string method = MethodText(data);
            const auto known = std::find(arc->methods.begin(), arc->methods.end(), method);
            size_t index = static_cast<size_t>(known - arc->methods.begin());
            if (index == arc->methods.size())
                arc->methods.push_back(std::move(method));
            lastMethod = static_cast<std::uint16_t>(std::min<size_t>(index, 0xFFFF));
            lastFormatName = formatName;
        }
        arc->methodOf.push_back(lastMethod);
        // Only the headers are wanted; libarchive skips the data itself.
    }
    struct stat st {};
    if (stat(ToNative(path).c_str(), &st) == 0)
        arc->fileSize = static_cast<std::uint64_t>(st.st_size);
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> guard(t.lock);
    while (t.next == 0 || t.open.count(t.next) != 0)
        ++t.next;
    const std::uint32_t handle = t.next++;
    t.open.emplace(handle, std::move(arc));
    return handle;
}

int CloseArchive(std::uint32_t handle)
{
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.open.erase(handle) != 0 ? 0 : kArcErrHandle;
}

int FindFirst(std::uint32_t handle, const std::u16string& wildcard)
{
    const auto arc = Find(handle);
    if (!arc)
        return kArcErrHandle;
    arc->masks.clear();
    for (platform::SplitArgument& a : platform::SplitCommandLine(wildcard))
        if (!a.text.empty() && a.text != u"*")
            arc->masks.push_back(std::move(a.text));
        else if (a.text == u"*") {
            arc->masks.clear();
            break;
        }
    arc->cursor = 0;
    arc->walking = true;
    return Advance(*arc);
}

int FindNext(std::uint32_t handle)
{
    const auto arc = Find(handle);
    if (!arc)
        return kArcErrHandle;
    if (!arc->walking)
        return kArcEnd;
    ++arc->cursor;
    return Advance(*arc);
}

std::shared_ptr<const ListedEntry> CurrentEntry(std::uint32_t handle, int& code)
{
    const auto arc = Find(handle);
    code = !arc ? kArcErrHandle : (!arc->walking || arc->cursor >= arc->entries.size()) ? kArcErrNoEntry : 0;
    if (code != 0)
        return nullptr;
    return std::shared_ptr<const ListedEntry>(arc, &arc->entries[arc->cursor]);
}

int GetArchiveSize(std::uint32_t handle, ArchiveSize which, std::uint64_t& value)
{
    const auto arc = Find(handle);
    if (!arc)
        return 0;
    // libarchive does not tell the packed size of an entry; the archive file
    // stands for the packed total.
    value = which == ArchiveSize::Original ? arc->originalSize : arc->fileSize;
    return 1;
}

int GetArchiveMethod(std::uint32_t handle, std::u16string& method)
{
    const auto arc = Find(handle);
    if (!arc)
        return kArcErrHandle;
    if (!arc->walking || arc->cursor >= arc->entries.size())
        return kArcErrNoEntry;
    method = arc->methods[arc->methodOf[arc->cursor]];
    return 0;
}

namespace {

int RunParsed(Dialect dialect, const ParsedCommand& cmd, std::u16string& report)
{
    switch (cmd.operation) {
    case Operation::Extract:
        return Extract(dialect, cmd, report);
    case Operation::Pack:
        return Pack(dialect, cmd, report);
    case Operation::SelfExtracting:
        report = u"self-extracting archives are not made on this platform";
        return kArcErrNotSupported;
    }
    return kArcErrCommand;
}

} // namespace

int RunCommand(Dialect dialect, std::u16string_view line, std::u16string& report)
{
    int expected = 0;
    if (!g_running.compare_exchange_strong(expected, 1)) {
        report = u"busy";
        return kArcErrBusy;
    }
    struct Clear {
        ~Clear() { g_running = 0; }
    } clear;
    ThreadUtf8Locale utf8;
    ReleaseChecked(); // a command may change the archive; the kept file stays open no longer
    ParsedCommand cmd;
    if (const int rc = ParseCommandLine(dialect, line, cmd); rc != 0) {
        report = u"command line not understood";
        return rc;
    }
    progress::Scope scope;
    const int rc = RunParsed(dialect, cmd, report);
    // What the stop broke off is no damage and no failure of its own: the
    // operation has taken back what it left unfinished.
    if (rc != 0 && progress::Stopped()) {
        report = std::u16string(progress::kStoppedText) + u'\n';
        return kArcErrStopped;
    }
    return rc;
}

bool IsRunning() { return g_running.load() != 0; }

} // namespace arcshim
