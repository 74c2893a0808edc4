#include "commands/DirSearch.h"

#include "commands/FolderPrefetch.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/NativeName.h"
#include "platform/PathParts.h"

#include <cerrno>
#include <sys/stat.h>
#include <utility>

namespace {

QString SearchError(int err, const QString& what)
{
    return OsError(err).Message() + QLatin1Char('(') + what + QLatin1Char(')');
}

void Fill(TSearchRecWin& rec, platform::FindData&& fd)
{
    rec.Size = fd.Size;
    rec.Attr = fd.Attributes;
    rec.Name = fd.Name;
    rec.FindData = std::move(fd);
}

// Takes the first entry of an open listing into rec.
void StartListing(TSearchRecWin& rec, std::unique_ptr<platform::DirectoryReader> reader, const QString& pattern)
{
    platform::FindData fd;
    if (!reader->Next(fd)) {
        if (errno != 0)
            throw Exception(SearchError(errno, pattern));
        // An empty folder: the listing of the system's model starts with
        // ".", which the walk passes over.
        fd = platform::FindData();
        fd.Name = QStringLiteral(".");
        fd.Attributes = platform::FILE_ATTRIBUTE_DIRECTORY;
    }
    rec.FindHandle = std::move(reader);
    rec.Pattern = pattern;
    Fill(rec, std::move(fd));
}

} // namespace

namespace {

// The entry at path itself, for a listed path.
void FindByPath(const QString& path, TSearchRecWin& rec)
{
    platform::FindData fd;
    if (!platform::GetFindData(path, fd)) {
        const int err = errno;
        // Gone since the user chose it: a walk that names such entries
        // passes it over alone.
        if (err == ENOENT)
            throw DeclinedError(OsError::WholeMessage{}, err, SearchError(err, path));
        throw OsError(OsError::WholeMessage{}, err, SearchError(err, path));
    }
    rec.FindHandle.reset();
    Fill(rec, std::move(fd));
}

// A folder listed by its path, never through a link as its last part: only
// where no folder of the walk is held.
void ListByPath(const QString& folder, TSearchRecWin& rec, bool namesOnly, bool namesAndSizes, bool namingGone)
{
    const QString pattern = CombinePath(folder, QStringLiteral("*"), u'/');
    auto reader = std::make_unique<platform::DirectoryReader>();
    reader->SetNamesOnly(namesOnly);
    reader->SetNamesAndSizes(namesAndSizes);
    reader->SetNamingGone(namingGone);
    if (!reader->Open(folder, false, false)) {
        const int err = errno;
        throw OsError(OsError::WholeMessage{}, err, SearchError(err, pattern));
    }
    StartListing(rec, std::move(reader), pattern);
}

} // namespace

bool localsearch::FindNext(TSearchRecWin& rec)
{
    if (!rec.FindHandle)
        return false;
    // The reader fills the record's own find data; with the name no longer
    // shared it can reuse its buffer, one allocation less per entry. The
    // find data is untouched when no entry comes.
    rec.Name = QString();
    const bool found = rec.FindHandle->Next(rec.FindData);
    const int err = errno;
    rec.Name = rec.FindData.Name;
    if (found) {
        rec.Size = rec.FindData.Size;
        rec.Attr = rec.FindData.Attributes;
        return true;
    }
    // The listing ended short of the whole folder: the folder is what failed.
    if (err != 0)
        throw Exception(SearchError(err, rec.Pattern.isEmpty() ? rec.Name : rec.Pattern));
    return false;
}

void localsearch::FindClose(TSearchRecWin& rec)
{
    rec.FindHandle.reset();
}

void localsearch::SaveSearch(TSearchRecWin& rec)
{
    if (rec.FindHandle && !rec.FindHandle->Detach())
        throw Exception(SearchError(errno, rec.Name));
}

namespace {

// A listed path ending in "/" whose last part is a link: the "/" makes the
// system look at, list and act on what the link leads to, so the walk would
// go through it. The entry itself is looked at without the "/".
bool LinkBeforeTrailingSlash(const QString& path)
{
    const QString entry = platform::WithoutTrailingSlashes(path);
    if (entry.size() == path.size() || entry == QStringLiteral("/"))
        return false;
    struct stat st {};
    return ::lstat(platform::ToNativeName(entry).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

void dirsearch::RefuseDotsPath(const QString& path)
{
    if (!IsDots(platform::LastPart(platform::WithoutTrailingSlashes(path))))
        return;
    throw RefusedListedPath(OsError::WholeMessage{}, EINVAL,
                            QStringLiteral("末尾が「/.」か「/..」のパスは項目を指さないため扱いません(") + path
                                + QLatin1Char(')'));
}

void localsearch::HeldFolders::FindFirst(const QString& path, TSearchRecWin& rec)
{
    if (LinkBeforeTrailingSlash(path))
        throw RefusedListedPath(OsError::WholeMessage{}, ELOOP,
                            QStringLiteral("末尾が「/」のパスはシンボリックリンクの先をたどるため扱いません(") + path
                                + QLatin1Char(')'));
    FindByPath(path, rec);
    // The folder the user picked the path in, through links as they stand:
    // the steps on the listed entry go through it.
    const QString parent = platform::FolderPart(path);
    rec.Folder.reset();
    try {
        if (!path.endsWith(u'/'))
            rec.Folder = std::make_unique<platform::OpenFolder>(parent, true);
    } catch (const OsError&) {
        // A folder that may not be opened: the steps go by the path.
    }
    rec.FolderPath = parent;
    here_ = rec.Folder.get();
}

void localsearch::HeldFolders::FindFirstInDir(const QString& folder, TSearchRecWin& rec, bool namesOnly,
                                              bool namesAndSizes, TFolderPrefetch* prefetch, bool namingGone)
{
    // The record saved for this subfolder keeps its folder until the
    // subfolder is open and listed: one that cannot be opened leaves the
    // parent held for the entries after it.
    TSearchRecWin* const parent = std::exchange(saved_, nullptr);
    // A listed folder whose parent is not held, or whose path is not the
    // held parent's joined with its name, goes by its path, and so do the
    // steps inside it.
    if (!here_ || CombinePath(here_->Path(), platform::LastPart(folder), u'/') != folder) {
        ListByPath(folder, rec, namesOnly, namesAndSizes, namingGone);
        here_ = nullptr;
        return;
    }
    const QString pattern = CombinePath(folder, QStringLiteral("*"), u'/');
    std::unique_ptr<platform::OpenFolder> held;
    try {
        held = std::make_unique<platform::OpenFolder>(*here_, platform::LastPart(folder), folder);
    } catch (const OsError& e) {
        throw OsError(OsError::WholeMessage{}, e.Errno(), SearchError(e.Errno(), pattern));
    }
    // A listing read ahead by path does only while it is of the folder held.
    std::unique_ptr<platform::DirectoryReader> reader = prefetch ? prefetch->Take(folder, *held) : nullptr;
    if (!reader) {
        reader = std::make_unique<platform::DirectoryReader>();
        reader->SetNamesOnly(namesOnly);
        reader->SetNamesAndSizes(namesAndSizes);
        reader->SetNamingGone(namingGone);
        if (!reader->OpenIn(held->Fd(), folder)) {
            const int err = errno;
            throw OsError(OsError::WholeMessage{}, err, SearchError(err, pattern));
        }
    }
    StartListing(rec, std::move(reader), pattern);
    rec.FolderLooked = held->Looked();
    rec.FolderPath = folder;
    rec.Folder = std::move(held);
    here_ = rec.Folder.get();
    // A deep tree holds the folder it stands in, not one per level: the
    // parent is taken back through this one's ".." (Resume).
    if (parent)
        parent->Folder.reset();
}

void localsearch::HeldFolders::Close(TSearchRecWin& rec)
{
    if (!rec.FindHandle) {
        // A listed path's own record: its walk is over, nothing stays open.
        rec.Folder.reset();
        saved_ = nullptr;
        closed_.reset();
        here_ = nullptr;
        return;
    }
    localsearch::FindClose(rec);
    // Kept until the walk is back in its parent: the way there, and still
    // Here() meanwhile.
    if (rec.Folder)
        closed_ = std::move(rec.Folder);
}

void localsearch::HeldFolders::Save(TSearchRecWin& rec)
{
    localsearch::SaveSearch(rec);
    saved_ = rec.Folder ? &rec : nullptr;
}

void localsearch::HeldFolders::Resume(TSearchRecWin& rec)
{
    if (!rec.Folder && closed_)
        rec.Folder = closed_->Parent(rec.FolderPath, rec.FolderLooked);
    if (rec.FindHandle)
        rec.FindHandle->SetLookupFolder(rec.Folder ? rec.Folder->Fd() : -1);
    closed_.reset();
    saved_ = nullptr;
    here_ = rec.Folder.get();
}

TDirDeleteSilent::TDirDeleteSilent()
{
    Delimiter = u'/';
    PassOverUnlisted = true;
}

TDirDeleteSilent::~TDirDeleteSilent() = default;

namespace {

void ClearReadOnly(const platform::FindData& find, const QString& path, const platform::OpenFolder* in)
{
    if (!(find.Attributes & platform::FILE_ATTRIBUTE_READONLY))
        return;
    const std::uint32_t attributes = find.Attributes & ~platform::FILE_ATTRIBUTE_READONLY;
    try {
        if (in)
            platform::SetFileAttributesIn(*in, platform::LastPart(path), attributes);
        else
            platform::SetFileAttributes(path, attributes);
    } catch (const Exception&) {
        // The removal below tells whether it mattered.
    }
}

// Removes one entry, read-only or not, through the folder that holds it
// when there is one, and counts it; an entry that cannot be removed is
// passed over.
void RemoveQuietly(const platform::FindData& find, const QString& path, const platform::OpenFolder* in, bool folder,
                   std::uint64_t& count)
{
    ClearReadOnly(find, path, in);
    try {
        if (in && folder)
            platform::RemoveDirectoryIn(*in, platform::LastPart(path));
        else if (in)
            platform::DeleteFileIn(*in, platform::LastPart(path));
        else if (folder)
            platform::RemoveDirectory(path);
        else
            platform::DeleteFile(path);
        ++count;
    } catch (const Exception&) {
    }
}

} // namespace

void TDirDeleteSilent::OnFile(const platform::FindData& find, const QString& path)
{
    RemoveQuietly(find, path, Here(), false, RemovedCount);
}

bool TDirDeleteSilent::OnEnterDir(const platform::FindData& find, const QString& path)
{
    // A folder without owner write permission keeps its entries here, so it
    // loses the read-only bit before its contents go, not after.
    ClearReadOnly(find, path, Here());
    return true;
}

void TDirDeleteSilent::OnLeaveDir(const platform::FindData& find, const QString& path)
{
    RemoveQuietly(find, path, Here(), true, RemovedCount);
}

bool DeleteTreeSilently(const QString& folder)
{
    // A link at the path goes itself: a trailing "/" would lead through it.
    const QString path = platform::WithoutTrailingSlashes(folder);
    struct stat st {};
    if (::stat(platform::ToNativeName(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return true;
    TDirDeleteSilent walker;
    walker.WalkList(QStringList{path});
    return walker.RemovedCount != 0;
}
