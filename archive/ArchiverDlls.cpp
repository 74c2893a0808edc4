/*
 * Binds the archiver operations to library exports. TArchiverBinding builds each export's name
 * from its traits: a prefix, the base name, a suffix, and "W" or "A" for libraries with both text
 * forms. It looks each name up once and caches the result in exports_. Text goes in as UTF-16 or
 * narrowed to the native 8-bit form, and 8-bit output is turned back into UTF-16 in the caller's
 * buffer. Times arrive in one of four forms chosen by the traits; local ones are turned into UTC
 * through a per-thread cached zone offset. TZip32JDll binds one library by fixed "Zip" export
 * names with 8-bit text only.
 */
#include "archive/ArchiverDlls.h"

#include "foundation/Config1.h"
#include "platform/ArcFileTime.h"
#include "platform/NativeNameUtf16.h"

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

using Handle = std::uint32_t;

// An 8-bit text for the library: never a null pointer, an empty text is "".
QByteArray Narrow(const QString& text)
{
    // A view over the QString's own UTF-16 with its length given, so no copy and no terminator is
    // needed.
    const std::u16string_view view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
    return QByteArray::fromStdString(platform::NativeNameFromUtf16(view));
}

bool ReadTypeAnsi(const QString& dllName)
{
    const TConfig1* config = Config1();
    return config != nullptr ? config->GetArchiverSetting(dllName).TypeAnsi
                             : GetDefaultArchiverSetting(dllName).TypeAnsi;
}

// Converts what a library wrote as 8-bit text into buffer (size characters)
// back into UTF-16 in place: the first size bytes up to a NUL, cut to
// size - 1 characters and terminated.
void NarrowToWideInPlace(char16_t* buffer, int size)
{
    // A null buffer or a size of zero or less has nothing to convert; Command may pass a null
    // output with size 0.
    if (buffer == nullptr || size <= 0)
        return;
    const char* bytes = reinterpret_cast<const char*>(buffer);
    // The library was given size as its limit, so its 8-bit text is looked for within the first
    // size bytes only.
    const size_t length = strnlen(bytes, static_cast<size_t>(size));
    // Converted into a separate string first, because the result overwrites the bytes it is read
    // from.
    const std::u16string text = platform::Utf16FromNativeName(std::string_view(bytes, length));
    const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), n * sizeof(char16_t));
    // Clear what the 8-bit text occupied behind the result, not the whole
    // buffer: a listing passes 32,767 characters for every entry.
    const size_t used = std::min(static_cast<size_t>(size), (length + 2) / 2 + 1);
    std::fill(buffer + n, buffer + std::max(used, n + 1), char16_t(0));
}

// The local zone's offset at a wall-clock time, through mktime. mktime reads
// the zone file on every call, and listings convert one time per entry: the
// offset is kept per quarter hour of wall-clock time, within which no zone
// changes its offset.
bool ZoneOffsetAt(std::int64_t wallSeconds, std::int64_t& offset)
{
    // Each thread keeps its own cache, so no locking is needed; INT64_MIN marks that nothing is
    // cached yet.
    thread_local std::int64_t cachedBucket = INT64_MIN;
    thread_local std::int64_t cachedOffset = 0;
    // Division rounded down, so -1 to -900 share bucket -1 and -901 falls into -2.
    const std::int64_t bucket = wallSeconds >= 0 ? wallSeconds / 900 : -((-wallSeconds + 899) / 900);
    if (bucket == cachedBucket) {
        offset = cachedOffset;
        return true;
    }
    time_t wall = static_cast<time_t>(wallSeconds);
    tm fields {};
    // gmtime_r splits the seconds with no zone, so the fields show the wall clock as given.
    if (gmtime_r(&wall, &fields) == nullptr)
        return false;
    // -1 lets mktime work out daylight saving for that date.
    fields.tm_isdst = -1;
    // -1 is also a real time, one second before the epoch, so only -1 with errno set counts as
    // failure.
    errno = 0;
    const time_t real = mktime(&fields); // the wall clock read as local time
    if (real == static_cast<time_t>(-1) && errno != 0)
        return false;
    cachedBucket = bucket;
    // Worked case at UTC+9: wall 09:00 read as local gives 00:00 UTC, so the offset is 32,400
    // seconds.
    cachedOffset = wallSeconds - static_cast<std::int64_t>(real);
    offset = cachedOffset;
    return true;
}

} // namespace

bool LocalFileTimeToFileTime(FILETIME64 local, FILETIME64& utc)
{
    // 100-nanosecond units counted from the Unix epoch, which may be negative.
    const std::int64_t units = static_cast<std::int64_t>(local) - static_cast<std::int64_t>(platform::kUnixEpochFileTime);
    const std::int64_t seconds = units >= 0 ? units / 10000000 : -((-units + 9999999) / 10000000);
    std::int64_t offset = 0;
    if (!ZoneOffsetAt(seconds, offset))
        return false;
    // Worked case: a local 09:00 at an offset of 32,400 s loses 324,000,000,000 units and becomes
    // 00:00 UTC.
    const std::int64_t result = units - offset * 10000000 + static_cast<std::int64_t>(platform::kUnixEpochFileTime);
    // A result before the FILETIME64 origin cannot be stored unsigned, so it counts as no time.
    if (result < 0)
        return false;
    utc = static_cast<FILETIME64>(result);
    return true;
}

bool DosDateTimeToFileTime(std::uint16_t date, std::uint16_t time, FILETIME64& local)
{
    // DOS layout: day in bits 0-4, month in bits 5-8, year from 1980 in bits 9-15. For example,
    // 0x5A21 is 2025-01-01.
    const int day = date & 0x1F, month = (date >> 5) & 0x0F, year = 1980 + (date >> 9);
    // Seconds are stored in two-second steps, so the stored values 30 and 31 give 60 and 62 and
    // are refused below.
    const int second = (time & 0x1F) * 2, minute = (time >> 5) & 0x3F, hour = time >> 11;
    if (day < 1 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59)
        return false;
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // February allows 29 in kDays; a 29th outside a Gregorian leap year is refused here.
    if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap))
        return false;
    tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // timegm reads the fields as UTC, so the result is the local wall time in FILETIME form;
    // DosTime then converts it with LocalFileTimeToFileTime.
    const time_t wall = timegm(&fields); // the fields as they stand, no zone
    local = static_cast<FILETIME64>(static_cast<std::int64_t>(wall) * 10000000
                                    + static_cast<std::int64_t>(platform::kUnixEpochFileTime));
    return true;
}

// ---- the common binding ---------------------------------------------------------

TArchiverBinding::TArchiverBinding(const QString& dllName, const ArchiverBindingTraits& traits, const QString& folder)
    : TArchiver(dllName, folder), dllName_(dllName), traits_(traits)
{
    // Only libraries whose traits ask for SetUnicodeMode get the call.
    if (!traits_.setsUnicodeMode)
        return;
    const auto setUnicodeMode = Bound<int, int>("SetUnicodeMode", false);
    // 0 selects 8-bit mode when the setting says ANSI, and 1 selects Unicode. A 0 result is only
    // logged as a warning, and construction goes on.
    if (setUnicodeMode(ReadTypeAnsi(dllName_) ? 0 : 1) == 0)
        qWarning("%s Error:SetUnicodeMode()", qPrintable(dllName_));
}

TArchiverBinding::~TArchiverBinding()
{
    // Callers close first; an archive left open must not stay open in the
    // library for the rest of the program's life.
    if (open_) {
        try {
            // Errors are swallowed, since the destructor must not throw.
            CloseArchive();
        } catch (...) {
        }
    }
}

QString TArchiverBinding::GetDllName() const { return dllName_; }

bool TArchiverBinding::TypeAnsi() const
{
    // 7-ZIP32's two modes are both UTF-8 here, so only the A/W choice of
    // UNLHA32 and UNARJ32J needs the setting, read afresh at each call.
    return traits_.text == ArchiverBindingTraits::WideOrAnsi && ReadTypeAnsi(GetDllName());
}

// Libraries of any other text kind always take the 8-bit calls in this class.
bool TArchiverBinding::UseWide() const { return traits_.text == ArchiverBindingTraits::WideOrAnsi && !TypeAnsi(); }

// Worked case with prefix "Ab", base "GetSize" and suffix "Ex": a text-form lookup in wide mode
// gives "AbGetSizeExW".
QByteArray TArchiverBinding::ExportName(const char* base, bool textForm, const char* suffix) const
{
    QByteArray name(traits_.prefix);
    name += base;
    name += suffix;
    if (textForm && traits_.text == ArchiverBindingTraits::WideOrAnsi)
        name += UseWide() ? "W" : "A";
    return name;
}

void* TArchiverBinding::Export(const char* base, bool textForm, const char* suffix)
{
    const bool wide = textForm && UseWide();
    // The wide flag is part of the key, so a change to the ANSI setting between calls binds the
    // other export instead of reusing the old one.
    for (const BoundExport& e : exports_)
        if (e.base == base && e.suffix == suffix && e.textForm == textForm && e.wide == wide)
            return e.proc;
    void* proc = GetProc(ExportName(base, textForm, suffix).constData()); // throws when missing
    // Only lookups that succeeded are cached; a missing export is looked up again on the next
    // call.
    exports_.push_back({base, suffix, textForm, wide, proc});
    return proc;
}

int TArchiverBinding::GetVersion()
{
    const auto f = Bound<std::uint16_t>("GetVersion", false);
    return f();
}

int TArchiverBinding::GetRunning()
{
    const auto f = Bound<int>("GetRunning", false);
    return f();
}

int TArchiverBinding::Command(void* owner, const QString& line, char16_t* output, int size)
{
    if (UseWide()) {
        // An empty base leaves the export named by the prefix, plus any suffix and the text-form
        // letter.
        const auto f = Bound<int, void*, const char16_t*, char16_t*, std::uint32_t>("", true);
        return f(owner, reinterpret_cast<const char16_t*>(line.utf16()), output, static_cast<std::uint32_t>(size));
    }
    const auto f = Bound<int, void*, const char*, char*, std::uint32_t>("", true);
    const int rc = f(owner, Narrow(line).constData(), reinterpret_cast<char*>(output), static_cast<std::uint32_t>(size));
    // The 8-bit output is converted back only when the caller gave a buffer.
    if (output != nullptr)
        NarrowToWideInPlace(output, size);
    return rc;
}

bool SetLibraryProgressCallback(TAutoDll& library, const char* exportName, ArcProgressProc proc, void* user)
{
    // Looked up without throwing: an outside library has no such export.
    void* export_ = library.TAutoDll::GetProc(exportName);
    if (export_ == nullptr)
        return false;
    reinterpret_cast<void (*)(ArcProgressProc, void*)>(export_)(proc, user);
    return true;
}

bool TArchiverBinding::SetProgressCallback(ArcProgressProc proc, void* user)
{
    // Not a text form: the progress export has no W/A variant.
    return SetLibraryProgressCallback(*this, ExportName("SetProgressCallback", false).constData(), proc, user);
}

int TArchiverBinding::CheckArchive(const QString& path)
{
    if (UseWide()) {
        const auto f = Bound<int, const char16_t*, int>("CheckArchive", true);
        return f(reinterpret_cast<const char16_t*>(path.utf16()), traits_.checkMode);
    }
    const auto f = Bound<int, const char*, int>("CheckArchive", true);
    return f(Narrow(path).constData(), traits_.checkMode);
}

int TArchiverBinding::QueryFunctionList(int function)
{
    const auto f = Bound<int, int>("QueryFunctionList", false);
    return f(function);
}

bool TArchiverBinding::OpenArchive(void* owner, const QString& path)
{
    if (UseWide()) {
        const auto f = Bound<Handle, void*, const char16_t*, std::uint32_t>("OpenArchive", true);
        ArchiveHandle = f(owner, reinterpret_cast<const char16_t*>(path.utf16()), traits_.openMode);
    } else {
        const auto f = Bound<Handle, void*, const char*, std::uint32_t>("OpenArchive", true);
        ArchiveHandle = f(owner, Narrow(path).constData(), traits_.openMode);
    }
    // A zero handle means the open failed; open_ follows it so the destructor knows whether to
    // close.
    open_ = ArchiveHandle != 0;
    return open_;
}

QString TArchiverBinding::LastOpenError()
{
    try {
        // Only the wide export is asked for, whatever the text mode.
        const auto f = Bound<int, char16_t*, int>("GetLastOpenErrorW", false);
        std::vector<char16_t> buffer(1024, 0);
        f(buffer.data(), static_cast<int>(buffer.size()));
        buffer.back() = 0;
        return QString::fromUtf16(buffer.data());
    } catch (const Exception&) {
        return QString(); // a library without the export says nothing more
    }
}

int TArchiverBinding::CloseArchive()
{
    const auto f = Bound<int, Handle>("CloseArchive", false);
    // Cleared before the call whatever the library returns, so the handle counts as closed after a
    // single attempt.
    open_ = false;
    return f(ArchiveHandle);
}

int TArchiverBinding::FindFirst(const QString& wildcard)
{
    QString text = wildcard;
    // A text of two or more characters loses its first and last one; "a*b" becomes "*", and
    // shorter texts pass as they are.
    if (traits_.cabWildcard && text.size() >= 2)
        text = text.mid(1, text.size() - 2);
    if (UseWide()) {
        const auto f = Bound<int, Handle, const char16_t*, void*>("FindFirst", true);
        // No info structure is passed; the entry's fields are read through the separate getters.
        return f(ArchiveHandle, reinterpret_cast<const char16_t*>(text.utf16()), nullptr);
    }
    const auto f = Bound<int, Handle, const char*, void*>("FindFirst", true);
    return f(ArchiveHandle, Narrow(text).constData(), nullptr);
}

int TArchiverBinding::FindNext()
{
    const auto f = Bound<int, Handle, void*>("FindNext", true);
    return f(ArchiveHandle, nullptr);
}

int TArchiverBinding::Size(const char* base, std::uint64_t& size)
{
    // The "Ex" form writes a 64-bit size and its result passes through unchanged; otherwise the
    // 32-bit value becomes the size.
    if (traits_.sizeEx) {
        const auto f = Bound<int, Handle, std::uint64_t*>(base, false, "Ex");
        return f(ArchiveHandle, &size);
    }
    const auto f = Bound<std::uint32_t, Handle>(base, false);
    const std::uint32_t value = f(ArchiveHandle);
    // All bits set is the library's "no value"; it is not a size.
    if (value == 0xFFFFFFFFU)
        return 0;
    size = value;
    return 1;
}

int TArchiverBinding::GetArcFileSize(std::uint64_t& size) { return Size("GetArcFileSize", size); }
int TArchiverBinding::GetArcOriginalSize(std::uint64_t& size) { return Size("GetArcOriginalSize", size); }
int TArchiverBinding::GetArcCompressedSize(std::uint64_t& size) { return Size("GetArcCompressedSize", size); }
int TArchiverBinding::GetOriginalSize(std::uint64_t& size) { return Size("GetOriginalSize", size); }
int TArchiverBinding::GetCompressedSize(std::uint64_t& size) { return Size("GetCompressedSize", size); }

int TArchiverBinding::Text(const char* base, char16_t* buffer, int size)
{
    if (UseWide()) {
        const auto f = Bound<int, Handle, char16_t*, int>(base, true);
        return f(ArchiveHandle, buffer, size);
    }
    const auto f = Bound<int, Handle, char*, int>(base, true);
    const int rc = f(ArchiveHandle, reinterpret_cast<char*>(buffer), size);
    // 8-bit results, the method included, are turned back into UTF-16 in the same buffer.
    NarrowToWideInPlace(buffer, size);
    return rc;
}

int TArchiverBinding::GetFileName(char16_t* buffer, int size) { return Text("GetFileName", buffer, size); }
int TArchiverBinding::GetMethod(char16_t* buffer, int size)
{
    if (traits_.hasMethod)
        return Text("GetMethod", buffer, size);
    // A library without a method export gives an empty text, and the call still reports success.
    if (buffer != nullptr && size > 0)
        buffer[0] = 0;
    return 0;
}

int TArchiverBinding::TimeEx(const char* base, FILETIME64& time)
{
    const auto f = Bound<int, Handle, ArcFileTime*>(base, false, "Ex");
    ArcFileTime value {};
    const int rc = f(ArchiveHandle, &value);
    // Joined from the two 32-bit halves, high then low.
    const FILETIME64 ft = (static_cast<FILETIME64>(value.dwHighDateTime) << 32) | value.dwLowDateTime;
    if (traits_.time == ArchiverBindingTraits::FileTimeEx) {
        // A plain FILETIME counts as valid on any non-zero result; the local form counts only on
        // exactly 1, before conversion.
        if (rc != 0)
            time = ft;
        return rc;
    }
    if (rc != 1)
        return 0;
    FILETIME64 utc = 0;
    // If the conversion fails, no value is reported and time is left as it was.
    if (!LocalFileTimeToFileTime(ft, utc))
        return 0;
    time = utc;
    return 1;
}

int TArchiverBinding::UnixTime(const char* base, FILETIME64& time)
{
    const auto f = Bound<std::int32_t, Handle>(base, false);
    // The signed 32-bit seconds are widened before the multiply, so 86,400 becomes 864,000,000,000
    // units past kUnixEpochFileTime.
    const std::int64_t seconds = f(ArchiveHandle);
    time = static_cast<FILETIME64>(seconds * 10000000 + static_cast<std::int64_t>(platform::kUnixEpochFileTime));
    // Whatever the export returns is taken as a time.
    return 1;
}

int TArchiverBinding::DosTime(FILETIME64& time)
{
    const auto getDate = Bound<std::uint16_t, Handle>("GetDate", false);
    const std::uint16_t date = getDate(ArchiveHandle);
    const auto getTime = Bound<std::uint16_t, Handle>("GetTime", false);
    const std::uint16_t clock = getTime(ArchiveHandle);
    FILETIME64 local = 0, utc = 0;
    if (!DosDateTimeToFileTime(date, clock, local) || !LocalFileTimeToFileTime(local, utc))
        return 0;
    time = utc;
    return 1;
}

int TArchiverBinding::GetWriteTime(FILETIME64& time)
{
    switch (traits_.time) {
    case ArchiverBindingTraits::FileTimeEx:
    case ArchiverBindingTraits::LocalFileTimeEx:
        return TimeEx("GetWriteTime", time);
    case ArchiverBindingTraits::UnixSeconds:
        return UnixTime("GetWriteTime", time);
    case ArchiverBindingTraits::DosDateTime:
        return DosTime(time);
    }
    // A time kind outside the four gives no time.
    return 0;
}

int TArchiverBinding::GetCreateTime(FILETIME64& time)
{
    switch (traits_.time) {
    case ArchiverBindingTraits::FileTimeEx:
    case ArchiverBindingTraits::LocalFileTimeEx:
        return TimeEx("GetCreateTime", time);
    case ArchiverBindingTraits::UnixSeconds:
        return UnixTime("GetCreateTime", time);
    case ArchiverBindingTraits::DosDateTime:
        return GetWriteTime(time); // no creation time kept
    }
    return 0;
}

int TArchiverBinding::GetAccessTime(FILETIME64& time)
{
    switch (traits_.time) {
    case ArchiverBindingTraits::FileTimeEx:
    case ArchiverBindingTraits::LocalFileTimeEx:
        return TimeEx("GetAccessTime", time);
    case ArchiverBindingTraits::UnixSeconds:
        return UnixTime("GetAccessTime", time);
    case ArchiverBindingTraits::DosDateTime:
        // DOS date/time keeps a single time, so access time reads the write time too.
        return GetWriteTime(time);
    }
    return 0;
}

int TArchiverBinding::GetAttribute()
{
    const auto f = Bound<int, Handle>("GetAttribute", false);
    // 0x17 keeps read-only, hidden, system and folder (1|2|4|16) and drops the rest: 0x31 becomes
    // 0x11.
    return f(ArchiveHandle) & 0x17;
}

// Fixed library name and "Zip"-prefixed exports; text is always 8-bit.
TZip32JDll::TZip32JDll(const QString& folder) : TArchiver(QStringLiteral("ZIP32J.DLL"), folder) {}

QString TZip32JDll::GetDllName() const { return QStringLiteral("ZIP32J.DLL"); }

int TZip32JDll::GetVersion()
{
    TDllStdProcR<std::uint16_t> f(*this, "ZipGetVersion");
    return f();
}

int TZip32JDll::GetRunning()
{
    TDllStdProcR<int> f(*this, "ZipGetRunning");
    return f();
}

int TZip32JDll::Command(void* owner, const QString& line, char16_t* output, int size)
{
    TDllStdProc4R<int, void*, const char*, char*, std::uint32_t> f(*this, "Zip");
    // The same narrowing and conversion back as the binding's 8-bit Command.
    const int rc = f(owner, Narrow(line).constData(), reinterpret_cast<char*>(output), static_cast<std::uint32_t>(size));
    if (output != nullptr)
        NarrowToWideInPlace(output, size);
    return rc;
}

bool TZip32JDll::SetProgressCallback(ArcProgressProc proc, void* user)
{
    return SetLibraryProgressCallback(*this, "ZipSetProgressCallback", proc, user);
}

int TZip32JDll::QueryFunctionList(int function)
{
    TDllStdProc1R<int, int> f(*this, "ZipQueryFunctionList");
    return f(function);
}

// An operation only this class offers, outside TArchiver's interface.
int TZip32JDll::QueryEncryption()
{
    TDllStdProcR<int> f(*this, "ZipQueryEncryption");
    return f();
}
