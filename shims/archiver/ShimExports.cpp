// The exports of one archiver library. Compiled once per library with:
//   ARC_PREFIX      export prefix (Unlha, SevenZip, ...)
//   ARC_DIALECT     its arcshim::Dialect
//   ARC_WIDE        1: A and W forms of the text functions
//   ARC_SIZE_EX     1: 64-bit "Ex" sizes, 0: 32-bit sizes
//   ARC_TIME        1: FILETIME "Ex" times, 2: seconds since 1970, 3: DOS date and time
//   ARC_METHOD      1: GetMethod exported
//   ARC_COMMAND_ONLY 1: only the command entry point and its companions
#include "platform/NativeNameUtf16.h"
#include "shims/archiver/ArchiverExports.h"
#include "shims/archiver/ShimCore.h"
#include "shims/archiver/ShimProgress.h"

#include <algorithm>
#include <cstring>
#include <ctime>

// The two-step paste lets ARC_PREFIX expand before it is joined: with the prefix Unlha,
// ARC_NAME(FindNext) becomes UnlhaFindNext.
#define ARC_CAT2(a, b) a##b
#define ARC_CAT(a, b) ARC_CAT2(a, b)
#define ARC_NAME(base) ARC_CAT(ARC_PREFIX, base)
// extern "C" keeps the names unmangled, and default visibility exports them even when the library
// is built with hidden symbols.
#define ARC_API extern "C" __attribute__((visibility("default")))

namespace {

// ARC_DIALECT names an enumerator, so each build of this file serves exactly one dialect, fixed at
// compile time.
constexpr arcshim::Dialect kDialect = arcshim::Dialect::ARC_DIALECT;

// A null pointer becomes an empty text rather than a failure.
[[maybe_unused]] std::u16string FromWide(const char16_t* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }
std::u16string FromNarrow(const char* text)
{
    // 8-bit texts are taken in the platform's native name encoding and converted to UTF-16 here,
    // at the boundary.
    return text != nullptr ? platform::Utf16FromNativeName(text) : std::u16string();
}

// Copies text and its NUL into buffer of size units; false (an empty text
// written) when it does not fit.
[[maybe_unused]] bool ToWide(const std::u16string& text, char16_t* buffer, long size, bool cut)
{
    // Without a buffer, or with a size of zero or less, nothing is written at all.
    if (buffer == nullptr || size <= 0)
        return false;
    // Without cut, a text that does not fit with its NUL leaves an empty buffer: text of 5 units
    // in size 5 needs 6, so it fails, while with cut it keeps 4 units and the NUL.
    if (text.size() + 1 > static_cast<size_t>(size) && !cut) {
        buffer[0] = 0;
        return false;
    }
    // With cut, at most size - 1 units are copied, so the NUL always fits.
    const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), n * sizeof(char16_t));
    buffer[n] = 0;
    return true;
}

bool ToNarrow(const std::u16string& text, char* buffer, long size, bool cut)
{
    if (buffer == nullptr || size <= 0)
        return false;
    // The fit is judged on the converted bytes, not on UTF-16 units, since one non-ASCII character
    // can take several bytes.
    const std::string bytes = platform::NativeNameFromUtf16(text);
    if (bytes.size() + 1 > static_cast<size_t>(size) && !cut) {
        buffer[0] = 0;
        return false;
    }
    const size_t n = std::min(bytes.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, bytes.data(), n);
    buffer[n] = 0;
    return true;
}

// Archive creation is answered first, so even a command-only build reports it, and only for the
// SevenZip, Zip32J and Tar dialects.
int QueryFunction(int function)
{
    if (function == kArcFnCreateArchive)
        return kDialect == arcshim::Dialect::SevenZip || kDialect == arcshim::Dialect::Zip32J
                       || kDialect == arcshim::Dialect::Tar
                   ? 1
                   : 0;
#if ARC_COMMAND_ONLY
    // A command-only build claims just the command entry point, the version and the running check.
    return function == kArcFnCommand || function == kArcFnGetVersion || function == kArcFnGetRunning ? 1 : 0;
#else
    // GetMethod is claimed only where the build exports it.
    if (function == kArcFnGetMethod)
        return ARC_METHOD;
    // Any other function number from 0 to kArcFnCount - 1 is claimed; negative or larger numbers
    // answer 0.
    return function >= 0 && function < kArcFnCount ? 1 : 0;
#endif
}

[[maybe_unused]] int EntryName(std::uint32_t handle, std::u16string& name)
{
    // rc stays 0 when an entry is current; otherwise CurrentEntry sets the code and name is left
    // untouched.
    int rc = 0;
    if (const auto e = arcshim::CurrentEntry(handle, rc))
        name = e->name;
    return rc;
}

[[maybe_unused]] int Size64(std::uint32_t handle, int which, std::uint64_t* value)
{
    if (value == nullptr)
        return 0;
    // which 0 to 2 pick the archive's own sizes through the table; 3 is the current entry's
    // original size; 4 is the entry's compressed size, which always answers 0.
    if (which < 3) {
        static const arcshim::ArchiveSize kinds[] = {arcshim::ArchiveSize::File, arcshim::ArchiveSize::Original,
                                                     arcshim::ArchiveSize::Compressed};
        return arcshim::GetArchiveSize(handle, kinds[which], *value);
    }
    int rc = 0;
    const auto e = arcshim::CurrentEntry(handle, rc);
    if (!e || which != 3 || !e->sizeSet)
        return 0; // the packed size of an entry is not known
    *value = e->size;
    return 1;
}

[[maybe_unused]] std::uint32_t Size32(std::uint32_t handle, int which)
{
    std::uint64_t v = 0;
    // 0xFFFFFFFF doubles as "no value", so a real size of exactly that or more maps to it too: a 5
    // GiB entry reads as 0xFFFFFFFF.
    if (Size64(handle, which, &v) != 1 || v >= 0xFFFFFFFFULL)
        return 0xFFFFFFFFU; // no value, or one that 32 bits cannot hold
    return static_cast<std::uint32_t>(v);
}

[[maybe_unused]] const arcshim::EntryTime* TimeOf(const arcshim::ListedEntry& e, int which)
{
    // Any which other than 0 or 1 selects the access time.
    return which == 0 ? &e.written : which == 1 ? &e.created : &e.accessed;
}

[[maybe_unused]] int FileTime(std::uint32_t handle, int which, ArcFileTime* out)
{
    int rc = 0;
    const auto e = arcshim::CurrentEntry(handle, rc);
    if (out == nullptr || !e)
        return 0;
    const arcshim::EntryTime* t = TimeOf(*e, which);
    if (!t->set)
        return 0;
    // FILETIME counts 100 ns units since 1601; the added constant is the 1601 to 1970 gap in those
    // units. For example, 1 s and 500 ns give 10000000 + 5 plus that gap.
    const std::uint64_t ft = static_cast<std::uint64_t>(t->seconds * 10000000LL + t->nanoseconds / 100
                                                        + 116444736000000000LL);
    // The 64-bit count is split into its low and high 32-bit halves.
    out->dwLowDateTime = static_cast<std::uint32_t>(ft);
    out->dwHighDateTime = static_cast<std::uint32_t>(ft >> 32);
    return 1;
}

[[maybe_unused]] std::int32_t UnixTime(std::uint32_t handle, int which)
{
    int rc = 0;
    const auto e = arcshim::CurrentEntry(handle, rc);
    if (!e)
        return 0;
    const arcshim::EntryTime* t = TimeOf(*e, which);
    // An unset creation or access time falls back to the write time; an unset write time gives 0.
    if (!t->set && which != 0)
        t = &e->written;
    if (!t->set)
        return 0;
    // Seconds outside the 32-bit range are clamped rather than wrapped, so times after 2038 read
    // as INT32_MAX.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(t->seconds, INT32_MIN, INT32_MAX));
}

// DOS date (date) or time of the entry's write time in local time; 0 when
// the time is not set or outside the DOS range.
[[maybe_unused]] std::uint16_t DosTime(std::uint32_t handle, bool date)
{
    int rc = 0;
    const auto e = arcshim::CurrentEntry(handle, rc);
    if (!e || !e->written.set)
        return 0;
    // The date and the time are asked one after the other, and many entries
    // share a time: one conversion serves them.
    thread_local time_t lastTime = 0;
    // Thread-local, so each thread keeps its own last conversion and no lock is needed.
    thread_local tm lastLocal {};
    thread_local bool lastValid = false;
    const time_t t = static_cast<time_t>(e->written.seconds);
    if (!lastValid || t != lastTime) {
        // localtime_r fills the caller's tm, leaving no shared static result between threads.
        lastValid = localtime_r(&t, &lastLocal) != nullptr;
        lastTime = t;
    }
    const tm& local = lastLocal;
    // tm_year counts from 1900: 80 to 207 is 1980 to 2107, the range the 7-bit DOS year holds.
    if (!lastValid || local.tm_year < 80 || local.tm_year > 207)
        return 0;
    // Year minus 1980 in bits 9 to 15, month in 5 to 8, day in 0 to 4: 2024-03-15 gives
    // (44<<9)|(3<<5)|15 = 22639.
    if (date)
        return static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    // Hour in bits 11 to 15, minute in 5 to 10, seconds halved in 0 to 4, so odd seconds round
    // down: 13:45:31 gives (13<<11)|(45<<5)|15 = 28079.
    return static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

[[maybe_unused]] int FindFirstWith(std::uint32_t handle, const std::u16string& wildcard, void* info)
{
    // A caller passing a record must read each field through the per-entry getters instead.
    if (info != nullptr)
        return kArcErrNotSupported; // entry records are not filled here
    return arcshim::FindFirst(handle, wildcard);
}

} // namespace

// ---- command entry point and its companions --------------------------------

#if ARC_WIDE
ARC_API int ARC_NAME(W)(void*, const char16_t* line, char16_t* output, std::uint32_t size)
{
    std::u16string report;
    const int rc = arcshim::RunCommand(kDialect, FromWide(line), report);
    // The report is cut to fit output, and RunCommand's code passes through whether or not it was
    // cut.
    ToWide(report, output, static_cast<long>(size), true);
    return rc;
}
ARC_API int ARC_NAME(A)(void*, const char* line, char* output, std::uint32_t size)
{
    std::u16string report;
    // The narrow line is converted from the native name encoding before the shared command parser
    // sees it.
    const int rc = arcshim::RunCommand(kDialect, FromNarrow(line), report);
    ToNarrow(report, output, static_cast<long>(size), true);
    return rc;
}
#else
// Without ARC_WIDE, the command entry point carries the bare prefix as its name.
ARC_API int ARC_PREFIX(void*, const char* line, char* output, std::uint32_t size)
{
    std::u16string report;
    const int rc = arcshim::RunCommand(kDialect, FromNarrow(line), report);
    ToNarrow(report, output, static_cast<long>(size), true);
    return rc;
}
#endif

// A fixed version number, the same for every library built from this file.
ARC_API std::uint16_t ARC_NAME(GetVersion)() { return 200; }
#if ARC_SUB_VERSION
ARC_API std::uint16_t ARC_NAME(GetSubVersion)() { return 100; }
#endif
#if !ARC_COMMAND_ONLY
// Why the last OpenArchive of this thread failed (libarchive's message);
// an addition of this platform, UTF-16 in every library. The length, or -1
// when the buffer is too short (the text is then cut).
ARC_API int ARC_NAME(GetLastOpenErrorW)(char16_t* buffer, int size)
{
    // With cut, ToWide fails only for a missing buffer or a size of zero or less.
    const std::u16string& text = arcshim::LastOpenError();
    if (!ToWide(text, buffer, size, true))
        return -1;
    // The length is returned only when the whole text fitted: 10 units in size 11 gives 10; in
    // size 10 it is cut to 9 and gives -1.
    return text.size() < static_cast<size_t>(size) ? static_cast<int>(text.size()) : -1;
}
#endif
ARC_API int ARC_NAME(GetRunning)() { return arcshim::IsRunning() ? 1 : 0; }
// The progress of this thread's commands and archive opens; an addition of
// this platform (platform/ArcProgress.h).
ARC_API void ARC_NAME(SetProgressCallback)(ArcProgressProc proc, void* user)
{
    arcshim::progress::SetCallback(proc, user);
}
// The same answers as the internal helper, whatever the build flags chose.
ARC_API int ARC_NAME(QueryFunctionList)(int function) { return QueryFunction(function); }

#if ARC_COMMAND_ONLY
// Command-only builds answer 1 to the encryption query.
ARC_API int ARC_NAME(QueryEncryption)() { return 1; }
#else

// ---- archives and entries ----------------------------------------------------

#if ARC_WIDE
#define ARC_TEXT_FUNCTIONS(SUFFIX, CHAR, FROM, TO)                                                          \
    ARC_API int ARC_NAME(ARC_CAT(CheckArchive, SUFFIX))(const CHAR* path, int)                             \
    {                                                                                                       \
        return arcshim::CheckArchive(kDialect, FROM(path));                                                 \
    }                                                                                                       \
    ARC_API std::uint32_t ARC_NAME(ARC_CAT(OpenArchive, SUFFIX))(void*, const CHAR* path, std::uint32_t)   \
    {                                                                                                       \
        return arcshim::OpenArchive(kDialect, FROM(path));                                                  \
    }                                                                                                       \
    ARC_API int ARC_NAME(ARC_CAT(FindFirst, SUFFIX))(std::uint32_t h, const CHAR* wildcard, void* info)    \
    {                                                                                                       \
        return FindFirstWith(h, FROM(wildcard), info);                                                      \
    }                                                                                                       \
    ARC_API int ARC_NAME(ARC_CAT(FindNext, SUFFIX))(std::uint32_t h, void* info)                           \
    {                                                                                                       \
        return info != nullptr ? kArcErrNotSupported : arcshim::FindNext(h);                                \
    }                                                                                                       \
    ARC_API int ARC_NAME(ARC_CAT(GetFileName, SUFFIX))(std::uint32_t h, CHAR* buffer, int size)            \
    {                                                                                                       \
        std::u16string name;                                                                                \
        if (const int rc = EntryName(h, name); rc != 0)                                                     \
            return rc;                                                                                      \
        return TO(name, buffer, size, false) ? 0 : kArcErrBuffer;                                           \
    }                                                                                                       \
    ARC_API int ARC_NAME(ARC_CAT(GetMethod, SUFFIX))(std::uint32_t h, CHAR* buffer, int size)              \
    {                                                                                                       \
        std::u16string method;                                                                              \
        if (const int rc = arcshim::GetArchiveMethod(h, method); rc != 0)                                   \
            return rc;                                                                                      \
        return TO(method, buffer, size, true) ? 0 : kArcErrBuffer;                                          \
    }
// The macro is expanded twice: W with UTF-16 buffers, A with native 8-bit ones. GetFileName never
// cuts a name, while GetMethod does.
ARC_TEXT_FUNCTIONS(W, char16_t, FromWide, ToWide)
ARC_TEXT_FUNCTIONS(A, char, FromNarrow, ToNarrow)
#else
ARC_API int ARC_NAME(CheckArchive)(const char* path, int) { return arcshim::CheckArchive(kDialect, FromNarrow(path)); }
// The window and mode arguments are taken but not used.
ARC_API std::uint32_t ARC_NAME(OpenArchive)(void*, const char* path, std::uint32_t)
{
    return arcshim::OpenArchive(kDialect, FromNarrow(path));
}
ARC_API int ARC_NAME(FindFirst)(std::uint32_t h, const char* wildcard, void* info)
{
    return FindFirstWith(h, FromNarrow(wildcard), info);
}
ARC_API int ARC_NAME(FindNext)(std::uint32_t h, void* info)
{
    // A record to fill is refused here, as in FindFirst.
    return info != nullptr ? kArcErrNotSupported : arcshim::FindNext(h);
}
ARC_API int ARC_NAME(GetFileName)(std::uint32_t h, char* buffer, int size)
{
    std::u16string name;
    // CurrentEntry's code is returned unchanged, such as the one after the last entry.
    if (const int rc = EntryName(h, name); rc != 0)
        return rc;
    // A name that does not fit gives kArcErrBuffer and an empty buffer, so a caller never receives
    // a partial path.
    return ToNarrow(name, buffer, size, false) ? 0 : kArcErrBuffer;
}
#if ARC_METHOD
ARC_API int ARC_NAME(GetMethod)(std::uint32_t h, char* buffer, int size)
{
    std::u16string method;
    if (const int rc = arcshim::GetArchiveMethod(h, method); rc != 0)
        return rc;
    // The method text is only shown, so it is cut to fit rather than refused.
    return ToNarrow(method, buffer, size, true) ? 0 : kArcErrBuffer;
}
#endif
#endif

ARC_API int ARC_NAME(CloseArchive)(std::uint32_t h) { return arcshim::CloseArchive(h); }

ARC_API int ARC_NAME(GetAttribute)(std::uint32_t h)
{
    int rc = 0;
    const auto e = arcshim::CurrentEntry(h, rc);
    // -1 stands for no current entry, since 0 is a valid attribute set.
    return !e ? -1 : e->attributes;
}

#if ARC_SIZE_EX
// Index 4, the entry's compressed size, always answers 0 through Size64.
ARC_API int ARC_NAME(GetArcFileSizeEx)(std::uint32_t h, std::uint64_t* v) { return Size64(h, 0, v); }
ARC_API int ARC_NAME(GetArcOriginalSizeEx)(std::uint32_t h, std::uint64_t* v) { return Size64(h, 1, v); }
ARC_API int ARC_NAME(GetArcCompressedSizeEx)(std::uint32_t h, std::uint64_t* v) { return Size64(h, 2, v); }
ARC_API int ARC_NAME(GetOriginalSizeEx)(std::uint32_t h, std::uint64_t* v) { return Size64(h, 3, v); }
ARC_API int ARC_NAME(GetCompressedSizeEx)(std::uint32_t h, std::uint64_t* v) { return Size64(h, 4, v); }
#else
// Each 32-bit form returns 0xFFFFFFFF for a missing value as well as for a value too large to
// hold.
ARC_API std::uint32_t ARC_NAME(GetArcFileSize)(std::uint32_t h) { return Size32(h, 0); }
ARC_API std::uint32_t ARC_NAME(GetArcOriginalSize)(std::uint32_t h) { return Size32(h, 1); }
ARC_API std::uint32_t ARC_NAME(GetArcCompressedSize)(std::uint32_t h) { return Size32(h, 2); }
ARC_API std::uint32_t ARC_NAME(GetOriginalSize)(std::uint32_t h) { return Size32(h, 3); }
ARC_API std::uint32_t ARC_NAME(GetCompressedSize)(std::uint32_t h) { return Size32(h, 4); }
#endif

#if ARC_TIME == 1
// Unlike UnixTime, an unset creation or access time here gives 0, without falling back to the
// write time.
ARC_API int ARC_NAME(GetWriteTimeEx)(std::uint32_t h, ArcFileTime* t) { return FileTime(h, 0, t); }
ARC_API int ARC_NAME(GetCreateTimeEx)(std::uint32_t h, ArcFileTime* t) { return FileTime(h, 1, t); }
ARC_API int ARC_NAME(GetAccessTimeEx)(std::uint32_t h, ArcFileTime* t) { return FileTime(h, 2, t); }
#elif ARC_TIME == 2
// Signed seconds since 1970, clamped to 32 bits by UnixTime.
ARC_API std::int32_t ARC_NAME(GetWriteTime)(std::uint32_t h) { return UnixTime(h, 0); }
ARC_API std::int32_t ARC_NAME(GetCreateTime)(std::uint32_t h) { return UnixTime(h, 1); }
ARC_API std::int32_t ARC_NAME(GetAccessTime)(std::uint32_t h) { return UnixTime(h, 2); }
#else
// GetDate and GetTime each fetch the entry, but the thread-local cache converts a shared time only
// once.
ARC_API std::uint16_t ARC_NAME(GetDate)(std::uint32_t h) { return DosTime(h, true); }
ARC_API std::uint16_t ARC_NAME(GetTime)(std::uint32_t h) { return DosTime(h, false); }
#endif

#endif // ARC_COMMAND_ONLY

#if ARC_UNICODE_MODE
// Texts are UTF-8 in both modes on this platform, so either answer is kept.
ARC_API int ARC_NAME(SetUnicodeMode)(int) { return 1; }
#endif
