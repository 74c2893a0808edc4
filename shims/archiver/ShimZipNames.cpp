/*
 * Finds a zip's central directory through its end record, or the zip64 records that record points
 * to. It reads each entry's stored name and local-header offset from the directory and sorts them
 * by offset. StoredNames indexes those names by their folded form, and Take hands each one out at
 * most once. Reading stops at the first entry that is malformed or runs past the directory, and
 * the names read before it are kept.
 */
#include "shims/archiver/ShimZipNames.h"

#include "platform/RegularFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace arcshim {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr size_t kEndSize = 22;
constexpr size_t kEntrySize = 46;
constexpr size_t kLongestComment = 0xFFFF;
// Beyond this (millions of entries) the names are left as libarchive gives
// them rather than held in memory twice.
constexpr std::uint64_t kLargestDirectory = 256u << 20;

// Little-endian unsigned value of the given width: bytes {0x34, 0x12} with width 2 give 0x1234.
std::uint64_t Le(const unsigned char* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Loops over short reads and retries on EINTR until size bytes are in. It returns false on an
// error or on end of file before size bytes.
bool ReadAt(int fd, std::uint64_t offset, size_t size, std::vector<unsigned char>& out)
{
    out.resize(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The local header's offset of an entry whose 32-bit field says "see the
// zip64 field": the extra field 0x0001 holds the sizes that overflowed, then
// the offset.
bool Zip64Offset(const unsigned char* entry, const unsigned char* extra, size_t extraSize, std::uint64_t& offset)
{
    // The zip64 field holds only the values that overflowed, in this order: uncompressed size,
    // compressed size, offset. Each size that reads 0xFFFFFFFF moves the offset 8 bytes further
    // in; with both overflowed it is read at bytes 16 to 23 of the field's data.
    size_t skip = 0;
    if (Le(entry + 24, 4) == 0xFFFFFFFF)
        skip += 8;
    if (Le(entry + 20, 4) == 0xFFFFFFFF)
        skip += 8;
    for (size_t at = 0; at + 4 <= extraSize;) {
        const std::uint64_t id = Le(extra + at, 2);
        const size_t size = static_cast<size_t>(Le(extra + at + 2, 2));
        // A field claiming more bytes than the extra area holds ends the search rather than
        // reading past it.
        if (at + 4 + size > extraSize)
            return false;
        if (id == 0x0001) {
            if (skip + 8 > size)
                return false;
            offset = Le(extra + at + 4 + skip, 8);
            return true;
        }
        at += 4 + size;
    }
    return false;
}

// The form under which a stored name and libarchive's rewritten name compare equal.
std::string Fold(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// The central directory's place and size, from the end records.
bool FindCentralDirectory(int fd, std::uint64_t fileSize, std::uint64_t& offset, std::uint64_t& size)
{
    if (fileSize < kEndSize)
        return false;
    // The end record lies within its own 22 bytes plus a comment of at most 0xFFFF bytes, so no
    // more of the file's tail is read.
    const size_t tailSize = static_cast<size_t>(std::min<std::uint64_t>(fileSize, kEndSize + kLongestComment));
    const std::uint64_t tailStart = fileSize - tailSize;
    std::vector<unsigned char> tail;
    if (!ReadAt(fd, tailStart, tailSize, tail))
        return false;
    // Scans backward from the last place a whole end record fits, so the one nearest the file's
    // end is taken; `at-- > 0` stops after position 0.
    for (size_t at = tailSize - kEndSize + 1; at-- > 0;) {
        const unsigned char* end = tail.data() + at;
        if (Le(end, 4) != kEndSignature)
            continue;
        offset = Le(end + 16, 4);
        size = Le(end + 12, 4);
        // A field at its maximum means the real values are in the zip64 end record, found through
        // the 20-byte locator just before this record.
        if (offset == 0xFFFFFFFF || size == 0xFFFFFFFF || Le(end + 10, 2) == 0xFFFF) {
            const std::uint64_t endAt = tailStart + at;
            std::vector<unsigned char> record;
            if (endAt < 20 || !ReadAt(fd, endAt - 20, 20, record) || Le(record.data(), 4) != kZip64LocatorSignature)
                return false;
            const std::uint64_t zip64End = Le(record.data() + 8, 8);
            // The zip64 end record must lie wholly inside the file, all 56 bytes, before it is
            // read.
            if (zip64End > fileSize || fileSize - zip64End < 56 || !ReadAt(fd, zip64End, 56, record)
                || Le(record.data(), 4) != kZip64EndSignature)
                return false;
            size = Le(record.data() + 40, 8);
            offset = Le(record.data() + 48, 8);
        }
        // `size <= fileSize - offset` bounds the directory by the file without the sum offset +
        // size overflowing.
        return offset <= fileSize && size <= fileSize - offset && size <= kLargestDirectory;
    }
    return false;
}

} // namespace

std::vector<StoredName> ReadZipStoredNames(const std::string& path)
{
    std::vector<StoredName> names;
    std::vector<unsigned char> cd;
    {
        // The name is looked up again: whatever holds it by now is read
        // only as a regular file, and never waited on.
        const platform::RegularFileReader file(path.c_str());
        if (!file.IsOpen())
            return names;
        struct stat st {};
        std::uint64_t cdOffset = 0, cdSize = 0;
        if (fstat(file.Fd(), &st) != 0
            || !FindCentralDirectory(file.Fd(), static_cast<std::uint64_t>(st.st_size), cdOffset, cdSize)
            || !ReadAt(file.Fd(), cdOffset, static_cast<size_t>(cdSize), cd))
            return names;
    }
    // Each entry's fixed part, then its whole length, must fit in what is left of the directory.
    for (size_t at = 0; at + kEntrySize <= cd.size();) {
        const unsigned char* entry = cd.data() + at;
        if (Le(entry, 4) != kEntrySignature)
            break;
        const size_t nameSize = static_cast<size_t>(Le(entry + 28, 2));
        const size_t extraSize = static_cast<size_t>(Le(entry + 30, 2));
        const size_t commentSize = static_cast<size_t>(Le(entry + 32, 2));
        const size_t whole = kEntrySize + nameSize + extraSize + commentSize;
        if (whole > cd.size() - at)
            break;
        StoredName n;
        n.offset = Le(entry + 42, 4);
        if (n.offset == 0xFFFFFFFF && !Zip64Offset(entry, entry + kEntrySize + nameSize, extraSize, n.offset))
            break;
        n.name.assign(reinterpret_cast<const char*>(entry + kEntrySize), nameSize);
        names.push_back(std::move(n));
        at += whole;
    }
    // A stable sort keeps directory order among entries sharing an offset.
    std::stable_sort(names.begin(), names.end(),
                     [](const StoredName& a, const StoredName& b) { return a.offset < b.offset; });
    return names;
}

StoredNames::StoredNames(std::vector<StoredName> names) : names_(std::move(names)), taken_(names_.size(), false)
{
    // Names that fold alike share one list, kept in offset order because names_ is already sorted.
    for (size_t i = 0; i < names_.size(); ++i)
        byForm_[Fold(names_[i].name)].push_back(i);
}

std::string StoredNames::Take(const std::string& name)
{
    const auto found = byForm_.find(Fold(name));
    if (found == byForm_.end())
        return name;
    // libarchive leaves a name it cannot decode as it is, backslashes too.
    for (const size_t i : found->second) {
        // Skipping taken entries lets duplicate names map to successive stored entries, one per
        // call, in offset order.
        if (taken_[i] || (names_[i].name != name && Fold(names_[i].name) != name))
            continue;
        taken_[i] = true;
        return names_[i].name;
    }
    // Once every match is taken, libarchive's name is used as it is.
    return name;
}

} // namespace arcshim
