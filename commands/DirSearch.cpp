#include "commands/DirSearch.h"

#include "commands/FolderPrefetch.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/NativeName.h"

#include <cerrno>
#include <sys/stat.h>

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

} // namespace

void localsearch::FindFirst(const QString& path, TSearchRecWin& rec)
{
    platform::FindData fd;
    if (!platform::GetFindData(path, fd))
        throw Exception(SearchError(errno, path));
    rec.FindHandle.reset();
    Fill(rec, std::move(fd));
}

void localsearch::FindFirstInDir(const QString& folder, TSearchRecWin& rec, bool namesOnly, bool namesAndSizes,
                                 TFolderPrefetch* prefetch)
{
    const QString pattern = CombinePath(folder, QStringLiteral("*"), u'/');
    std::unique_ptr<platform::DirectoryReader> reader;
    int openError = 0;
    if (prefetch) {
        reader = prefetch->Take(folder);
        if (!reader)
            openError = errno;
    } else {
        reader = std::make_unique<platform::DirectoryReader>();
        reader->SetNamesOnly(namesOnly);
        reader->SetNamesAndSizes(namesAndSizes);
        // Never through a link: a folder swapped for one after its listing
        // must not lead the walk (a deletion, say) out of the tree.
        if (!reader->Open(folder, false, false))
            openError = errno;
    }
    if (openError != 0 || !reader)
        throw OsError(OsError::WholeMessage{}, openError, SearchError(openError, pattern));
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

TDirDeleteSilent::TDirDeleteSilent()
{
    Delimiter = u'/';
    PassOverUnlisted = true;
}

TDirDeleteSilent::~TDirDeleteSilent() = default;

namespace {

void ClearReadOnly(const platform::FindData& find, const QString& path)
{
    if (!(find.Attributes & platform::FILE_ATTRIBUTE_READONLY))
        return;
    try {
        platform::SetFileAttributes(path, find.Attributes & ~platform::FILE_ATTRIBUTE_READONLY);
    } catch (const Exception&) {
        // The removal below tells whether it mattered.
    }
}

// Removes one entry, read-only or not, and counts it; an entry that cannot
// be removed is passed over.
void RemoveQuietly(const platform::FindData& find, const QString& path, void (*remove)(const QString&),
                   std::uint64_t& count)
{
    ClearReadOnly(find, path);
    try {
        remove(path);
        ++count;
    } catch (const Exception&) {
    }
}

} // namespace

void TDirDeleteSilent::OnFile(const platform::FindData& find, const QString& path)
{
    RemoveQuietly(find, path, platform::DeleteFile, RemovedCount);
}

bool TDirDeleteSilent::OnEnterDir(const platform::FindData& find, const QString& path)
{
    // A folder without owner write permission keeps its entries here, so it
    // loses the read-only bit before its contents go, not after.
    ClearReadOnly(find, path);
    return true;
}

void TDirDeleteSilent::OnLeaveDir(const platform::FindData& find, const QString& path)
{
    RemoveQuietly(find, path, platform::RemoveDirectory, RemovedCount);
}

bool DeleteTreeSilently(const QString& folder)
{
    struct stat st {};
    if (::stat(platform::ToNativeName(folder).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return true;
    TDirDeleteSilent walker;
    walker.WalkList(QStringList{folder});
    return walker.RemovedCount != 0;
}
