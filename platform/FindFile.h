#pragma once
// Find data of local entries with the Windows-style attribute bits the rest
// of the system reads: 0x10 folder; 0x01 read-only = the owner may not write;
// 0x02 hidden = the name starts with "."; 0x400 symbolic link (with 0x10 too
// when it points at a folder). System and archive do not exist here.
#include "platform/FileTime.h"
#include "platform/LookedEntry.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// A size nobody knows (a remote name the server tells nothing of, an FTP
// entry listed without one). Never compared with another size, never
// counted, shown blank.
inline constexpr std::uint64_t UnknownFileSize = UINT64_MAX;

namespace platform {

enum FileAttribute : std::uint32_t {
    FILE_ATTRIBUTE_READONLY = 0x01,
    FILE_ATTRIBUTE_HIDDEN = 0x02,
    FILE_ATTRIBUTE_SYSTEM = 0x04,
    FILE_ATTRIBUTE_DIRECTORY = 0x10,
    FILE_ATTRIBUTE_ARCHIVE = 0x20,
    FILE_ATTRIBUTE_NORMAL = 0x80, // reported when no other bit is set
    FILE_ATTRIBUTE_REPARSE_POINT = 0x400,
};
inline constexpr std::uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// Whether name is hidden: it begins with "." and is not "." or "..". The
// same rule serves names on FTP servers, which leave such names out of a
// plain LIST.
bool IsHiddenName(const QString& name);

struct FindData {
    QString Name;                 // the entry's own name, no folder
    std::uint32_t Attributes = 0;
    std::uint64_t Size = 0;       // 0 for folders; a link reports its target's size
    FILETIME64 CreationTime = 0;  // birth time where the file system has it, else last write
    FILETIME64 LastAccessTime = 0;
    FILETIME64 LastWriteTime = 0;
    std::uint32_t Mode = 0;       // st_mode of the entry itself (lstat)
    std::uint32_t Uid = 0;
    std::uint32_t Gid = 0;
    // The entry itself (a link, not its target) as the listing looked at it,
    // for the check an act on it makes first (StillLookedEntryAt); nothing
    // (inode 0, which never matches) where the listing read names only.
    LookedEntry Looked;
    // Listed, but gone before it could be looked up (handed out only by a
    // reader that names such entries): only the name and, where the listing
    // gave it, the folder and link bits are known.
    bool Gone = false;

    bool IsDirectory() const { return Attributes & FILE_ATTRIBUTE_DIRECTORY; }
    bool IsSymLink() const { return Attributes & FILE_ATTRIBUTE_REPARSE_POINT; }
};

// Fills out for path (not following a final symbolic link, except to learn
// whether it points at a folder). Returns false with errno set when the entry
// cannot be read, and with EINVAL for a path holding a NUL.
bool GetFindData(const QString& path, FindData& out);

// The same for name (one part) in the open folder folder.
bool GetFindDataAt(int folder, const QString& name, FindData& out);

// Attributes of path, or INVALID_FILE_ATTRIBUTES (errno set).
std::uint32_t GetFileAttributes(const QString& path);
// Whether path is a folder, or a link to one.
bool IsFolder(const QString& path);

// Lists one folder: the find-first/next/close of the Parts. "." and ".." are
// skipped unless asked for.
class DirectoryReader {
public:
    DirectoryReader();
    ~DirectoryReader();
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    // Returns false with errno set when the folder cannot be opened (EINVAL
    // for a path holding a NUL). With followLink false a folder that is a symbolic link is refused
    // (ELOOP or ENOTDIR), so a walker cannot be led out of its tree by a
    // folder swapped for a link after it was listed.
    bool Open(const QString& folder, bool includeDots = false, bool followLink = true);
    // Lists the folder held by folderFd (named folder in messages) through
    // that descriptor, never by its path: the entries are looked up relative
    // to it, and after Detach relative to the descriptor SetLookupFolder
    // gives. Returns false with errno set when it cannot be read.
    bool OpenIn(int folderFd, const QString& folder, bool includeDots = false);
    // The descriptor (not owned) of the folder listed, for the look-ups of a
    // detached reader; -1 looks up by path.
    void SetLookupFolder(int folderFd);
    // Next entry; false at the end (errno 0) or on a read error (errno set),
    // with out as it was. An entry that vanishes between listing and lstat
    // is skipped, or, with SetNamingGone, handed out marked Gone. An entry
    // that is listed but cannot be looked up (a folder
    // whose names can be read but not searched) is not handed out: the
    // others still are, and then the listing ends with that error, since
    // what was handed out is not the whole folder.
    bool Next(FindData& out);
    // Reads the names still to come into memory and closes the folder, so
    // that a walk many levels deep does not hold one descriptor per level;
    // Next() goes on with the remembered names. False (errno set) on a read
    // error.
    bool Detach();
    void Close();
    // Names only (kept across Open): Next() fills Name and the folder, link
    // and hidden bits from the entry type the listing gives, without looking
    // each entry up; the other fields stay 0. An entry whose type the file
    // system does not give is looked up as usual. A folder whose entries
    // cannot be reached still gives its names, and then ends with the error.
    // For walks that test names only, where the look-up would be most of the
    // time.
    void SetNamesOnly(bool namesOnly);
    // Names and sizes (kept across Open): Next() fills Name, Attributes,
    // Size and Mode as usual; the times, Uid and Gid stay 0. For walks that
    // add up sizes. Names only wins when both are set.
    void SetNamesAndSizes(bool namesAndSizes);
    // Hands out an entry that vanishes between its listing and its look-up
    // (which, after Detach, may come long after) as FindData::Gone (kept
    // across Open): for a walk that must say what it could not take.
    void SetNamingGone(bool naming);
    // Look entries up a batch at a time on a few threads (kept across Open).
    // Next() hands out the same records in the same order; an entry is then
    // looked up a little before it is handed out. For large folders, where
    // the look-ups are most of the time and the kernel spreads them over cores.
    void SetParallelLookups(bool parallel);
    // Hands out records read earlier (by another reader, on another thread)
    // as if they were being read now: Next() gives them in order, then ends
    // with errno err (0 for the end of the folder, else the read error that
    // cut the listing short). Detach() has nothing left to do.
    void Adopt(std::vector<FindData> records, int err);

private:
    void NoteUnsearchable();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The user name of an id, cached; the number as text when unknown.
QString UserName(std::uint32_t uid);

} // namespace platform
