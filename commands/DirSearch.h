#pragma once
// TDirSearch: the walker of every operation without a destination (folder
// sizes, deletion, search, bulk modification, the FTP walkers). It visits a
// list of paths and, below every folder that OnEnterDir accepts, the whole
// tree, depth first, calling OnFile for files, OnEnterDir and OnLeaveDir
// around folders and OnFinish once at the end. It touches no file itself.
//
// The walk keeps its own stack of open searches instead of recursing, so a
// tree's depth is limited by memory, not by the call stack. An entry its
// listing marks as a link is never entered: it reaches OnFile like a file,
// even when it points at a folder. A local listing marks every link, and
// the local walk opens each subfolder inside the folder it holds without
// following one, so a folder swapped for a link after the listing is not
// entered either (a walk that goes by the paths, localsearch below, refuses
// a link only as a folder's last part). An FTP listing marks what the
// server shows as a link: a server may show one as the folder it leads to
// (FtpFolderLinks, ftp/DirSearchFtp.h).
//
// A search record offers Attr (attribute bits), Name and FindData, and can be
// moved onto the stack with its open search.
#include "foundation/PathUtil.h"
#include "platform/Exception.h"
#include "platform/FindFile.h"
#include "platform/OpenFolder.h"

#include <QString>
#include <QStringList>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

class TFolderPrefetch;

namespace dirsearch {

inline bool IsDots(const QString& name)
{
    return name == QLatin1String(".") || name == QLatin1String("..");
}

// A folder to enter: the folder bit without the link bit.
inline bool IsWalkableFolder(std::uint32_t attr)
{
    return (attr & platform::FILE_ATTRIBUTE_DIRECTORY) && !(attr & platform::FILE_ATTRIBUTE_REPARSE_POINT);
}

// A folder that went away or was swapped for another kind of entry (a link)
// after its parent's listing: nothing of it is there to take.
inline bool NoLongerAFolder(int err)
{
    return err == ENOENT || err == ENOTDIR || err == ELOOP;
}

// The same, from what a folder's opening threw.
inline bool GoneAtOpening(const std::exception& e)
{
    const auto* os = dynamic_cast<const OsError*>(&e);
    return os && NoLongerAFolder(os->Errno());
}

// The walk inside one folder, shared by the single-tree and the paired
// walkers. A Place is where a search stands (a folder, or a source and
// destination pair). Ops supplies the searches (Open, Next, Close, Save, and
// Resume for a saved one that goes on once its subfolder is done),
// Child(place, name) for an entry's place, and the hooks Enter (true goes
// in), File (given the folder's place and the file's name), Leave and
// Unlisted(place, error). A folder below the walked one whose listing fails
// (it cannot be opened, or its listing ends with an error, which names it)
// goes to Unlisted: true passes the rest of it over and the walk goes on,
// with Leave called for it as for an empty folder, so the hooks' own
// bookkeeping stays paired (Unlisted must see to it that Leave takes nothing
// away for a folder it never saw inside); false fails the walk with that
// error. A folder that is no longer a folder (NoLongerAFolder) at its
// opening, unless NamesGone() asks for it to go to Unlisted, or any that
// cannot be opened where PassOverUnlisted(error) says so, is passed over
// without Unlisted and without Leave. The walked folder's own
// listing failures fail the walk, unless PassOverOwn(error) passes it over:
// false is then returned, nothing walked; where NamesGone(), one that is no
// longer a folder goes to Unlisted as one below does (true is returned, for
// the caller's Leave). Any exception closes every open search and goes on
// up.
template <typename SearchRec, typename Place, typename Ops>
bool WalkInside(Place folder, Ops& ops)
{
    struct Saved {
        SearchRec rec;
        Place place;
    };
    std::vector<Saved> stack;
    Place current = std::move(folder);
    SearchRec rec{};
    try {
        ops.Open(current, rec);
    } catch (const std::exception& e) {
        // Gone since it was chosen, as a folder below may be.
        if (GoneAtOpening(e) && ops.NamesGone()) {
            if (!ops.Unlisted(current, e))
                throw;
            return true;
        }
        if (!ops.PassOverOwn(e)) throw;
        return false;
    }
    try {
        for (;;) {
            if (IsWalkableFolder(rec.Attr)) {
                if (!IsDots(rec.Name)) {
                    Place child = ops.Child(current, rec.Name);
                    if (ops.Enter(rec.FindData, child)) {
                        ops.Save(rec);
                        SearchRec childRec{};
                        bool listed = true;
                        bool passedOver = false;
                        try {
                            ops.Open(child, childRec);
                        } catch (const OsError& e) {
                            listed = false;
                            if (!ops.PassOverUnlisted(e) && (!NoLongerAFolder(e.Errno()) || ops.NamesGone())) {
                                if (!ops.Unlisted(child, e))
                                    throw;
                                passedOver = true;
                            }
                        } catch (const Exception& e) {
                            listed = false;
                            if (!ops.PassOverUnlisted(e)) {
                                if (!ops.Unlisted(child, e))
                                    throw;
                                passedOver = true;
                            }
                        }
                        if (listed) {
                            stack.push_back(Saved{std::move(rec), std::move(current)});
                            rec = std::move(childRec);
                            current = std::move(child);
                            continue;
                        }
                        if (passedOver)
                            ops.Leave(rec.FindData, child);
                    }
                }
            } else {
                ops.File(rec.FindData, current, rec.Name);
            }
            for (;;) {
                bool more = false;
                try {
                    more = ops.Next(rec);
                } catch (const Exception& e) {
                    // Below the walked folder: what was listed is done, the
                    // rest is passed over.
                    if (stack.empty() || !ops.Unlisted(current, e))
                        throw;
                }
                if (more)
                    break;
                ops.Close(rec);
                if (stack.empty())
                    return true;
                Place finished = std::move(current);
                rec = std::move(stack.back().rec);
                current = std::move(stack.back().place);
                stack.pop_back();
                ops.Resume(rec);
                ops.Leave(rec.FindData, finished);
            }
        }
    } catch (...) {
        ops.Close(rec);
        while (!stack.empty()) {
            ops.Close(stack.back().rec);
            stack.pop_back();
        }
        throw;
    }
}

} // namespace dirsearch

// A listed path a walk refuses to take as given: one that ends in "/"
// after a link, which the "/" would lead every step through, or one whose
// last part is "." or ".." (RefuseDotsPath). Declined, and passed over
// alone by every walker (OnUnlisted).
class RefusedListedPath : public DeclinedError {
public:
    using DeclinedError::DeclinedError;
};

namespace dirsearch {
// Throws RefusedListedPath, naming path, when its last part (a trailing "/"
// aside) is "." or "..": such a path names the folder it is written in, or
// that one's parent, by a way no walk gives an entry, and no hook would
// ever see it. Every walk asks this of each listed path first.
void RefuseDotsPath(const QString& path);
} // namespace dirsearch

template <typename SearchRec, typename FindDataT>
class TDirSearch {
public:
    TDirSearch() = default;
    virtual ~TDirSearch() = default;
    TDirSearch(const TDirSearch&) = delete;
    TDirSearch& operator=(const TDirSearch&) = delete;

    // Walks the list on the calling thread. A listed path FindFirst refuses
    // as given (RefusedListedPath) goes to OnUnlisted: true passes it over
    // alone. Any other exception closes the open searches and leaves at
    // once: later paths are not visited and OnFinish is not called.
    void WalkList(const QStringList& list);

    QChar Delimiter = u'/';

protected:
    // A walk that accounts for a folder it cannot list by itself sets this
    // (the FTP walks log it as a failed item where they list it; the silent
    // clean-up leaves it): a folder inside the tree that cannot be listed is
    // then passed over, without OnUnlisted, instead of failing the walk,
    // unless EndsWalk says otherwise.
    bool PassOverUnlisted = false;
    // A listing failure that no folder is passed over for: no later folder
    // could be listed either (a connection that broke).
    virtual bool EndsWalk(const std::exception& /*error*/) const { return false; }
    // A listed folder whose own listing failed with error: true passes it
    // over as one below (the walker names it; no OnLeaveDir follows) and the
    // next path is walked; false, the default, fails the walk.
    virtual bool PassesOverListedFolder(const std::exception& /*error*/) const { return false; }
    // A walk whose OnFile does not read the path clears this: the files
    // inside the folders then reach OnFile with an empty path, which spares
    // joining one path per file.
    bool FilePaths = true;

    // Opens a search for exactly this path; throws on failure.
    virtual void FindFirst(const QString& path, SearchRec& rec) = 0;
    // Opens a search for every entry of the folder, the first one in rec;
    // throws on failure.
    virtual void FindFirstInDir(const QString& folder, SearchRec& rec) = 0;
    // Next entry; false when the folder has no more; throws on other failures.
    virtual bool FindNext(SearchRec& rec) = 0;
    // Closes the search; never throws, and may be called on a closed one.
    virtual void FindClose(SearchRec& rec) = 0;
    // A search is about to wait on the stack while a subfolder is walked.
    // A local search gives up its descriptor here, so that a deep tree does
    // not hold one per level.
    virtual void SaveSearch(SearchRec&) {}
    // A search goes on after the walk of one of its subfolders (the saved one
    // below, or a listed path's own record); a local search takes its folder
    // back here.
    virtual void ResumeSearch(SearchRec&) {}

    virtual void OnFile(const FindDataT& find, const QString& path) = 0;
    // True enters the folder.
    virtual bool OnEnterDir(const FindDataT& find, const QString& path) = 0;
    // After a folder's contents; path is the folder's own.
    virtual void OnLeaveDir(const FindDataT& find, const QString& path) = 0;
    // A folder below a walked one whose listing failed with error (which
    // names it). True passes it over and the walk goes on (OnLeaveDir then
    // follows as for an empty folder); false, the default, fails the walk.
    virtual bool OnUnlisted(const QString& /*folder*/, const std::exception& /*error*/) { return false; }
    virtual void OnFinish() {}

private:
    // Walks inside a listed folder (its entries, not the folder itself);
    // false where PassesOverListedFolder passed it over.
    bool WalkDir(const QString& folder);
};

template <typename SearchRec, typename FindDataT>
void TDirSearch<SearchRec, FindDataT>::WalkList(const QStringList& list)
{
    SearchRec rec{};
    for (const QString& path : list) {
        try {
            dirsearch::RefuseDotsPath(path);
            FindFirst(path, rec);
        } catch (const RefusedListedPath& e) {
            // It alone is passed over where the walker says so.
            if (!OnUnlisted(path, e))
                throw;
            continue;
        }
        try {
            if (dirsearch::IsWalkableFolder(rec.Attr)) {
                if (!dirsearch::IsDots(rec.Name) && OnEnterDir(rec.FindData, path)) {
                    const bool walked = WalkDir(path);
                    ResumeSearch(rec);
                    if (walked)
                        OnLeaveDir(rec.FindData, path);
                }
            } else {
                OnFile(rec.FindData, path);
            }
        } catch (...) {
            FindClose(rec);
            throw;
        }
        FindClose(rec);
    }
    OnFinish();
}

template <typename SearchRec, typename FindDataT>
bool TDirSearch<SearchRec, FindDataT>::WalkDir(const QString& folder)
{
    struct Ops {
        TDirSearch* W;
        void Open(const QString& f, SearchRec& rec) { W->FindFirstInDir(f, rec); }
        bool Next(SearchRec& rec) { return W->FindNext(rec); }
        void Close(SearchRec& rec) { W->FindClose(rec); }
        void Save(SearchRec& rec) { W->SaveSearch(rec); }
        void Resume(SearchRec& rec) { W->ResumeSearch(rec); }
        bool PassOverUnlisted(const std::exception& e) const { return W->PassOverUnlisted && !W->EndsWalk(e); }
        bool PassOverOwn(const std::exception& e) const { return W->PassesOverListedFolder(e); }
        bool NamesGone() const { return false; }
        bool Unlisted(const QString& f, const std::exception& e) { return W->OnUnlisted(f, e); }
        QString Child(const QString& f, const QString& name) { return CombinePath(f, name, W->Delimiter); }
        bool Enter(const FindDataT& find, const QString& path) { return W->OnEnterDir(find, path); }
        void File(const FindDataT& find, const QString& f, const QString& name)
        {
            W->OnFile(find, W->FilePaths ? CombinePath(f, name, W->Delimiter) : QString());
        }
        void Leave(const FindDataT& find, const QString& path) { W->OnLeaveDir(find, path); }
    } ops{this};
    return dirsearch::WalkInside<SearchRec>(folder, ops);
}

// The local search record: the entry's attributes, name and find data, the
// open listing of its folder and the folder itself, held by its descriptor
// while the walk stands in it.
struct TSearchRecWin {
    std::uint64_t Size = 0;
    std::uint32_t Attr = 0;
    QString Name;
    std::unique_ptr<platform::DirectoryReader> FindHandle;
    platform::FindData FindData;
    QString Pattern; // the folder joined with "*", for a listing's failure
    // The folder the entries are in (for a listed path, the one holding it);
    // null while a subfolder is walked. Its path and its look as it was held
    // tell whether it can be taken back.
    std::unique_ptr<platform::OpenFolder> Folder;
    QString FolderPath;
    platform::LookedEntry FolderLooked;
};

// The local search operations, shared by the single-tree and the paired
// walkers. Failures throw Exception with the system's message followed by
// "(", the path (the folder joined with "*", or for FindFirst the entry) and
// ")". A walk finds its entries through HeldFolders, never by their paths.
namespace localsearch {
bool FindNext(TSearchRecWin& rec);
void FindClose(TSearchRecWin& rec);
// Reads the rest of the listing into memory and closes its descriptor.
void SaveSearch(TSearchRecWin& rec);

// The folders of a local walk, held by their descriptors, so that another
// program that swaps a folder of the tree for a link (or moves it) between
// its listing and the steps on its entries cannot lead the walk out of the
// tree: a subfolder is opened inside the folder held (never through a link)
// and listed through its descriptor, and the hooks act on an entry through
// Here() by its name; a step that renames, removes or unlocks a folder, or
// removes a file it read, first checks that the name is still the entry
// looked at (FindData::Looked, platform::CheckLookedEntry). Only the folder
// the walk stands in stays open; a folder taken back after a subfolder
// comes through the subfolder's ".." and must still be the one listed (same
// device and inode), else the walk fails with an error that names it. A
// subfolder that cannot be opened or listed leaves its parent held, so the
// steps after it still go through a held folder. Only a walk whose listed
// path's parent is not held (it cannot be opened, or the path ends with
// "/"), or whose listed path is not written as the walk joins paths (a
// relative one, a doubled "/" or a ".." part), goes by the paths.
class HeldFolders {
public:
    // The folder holding the entry the hooks are given now (for a listed
    // path, its parent folder); null where none could be opened.
    const platform::OpenFolder* Here() const { return here_; }

    // A listed path that is not there fails with a DeclinedError (ENOENT),
    // one that ends in "/" after a link with RefusedListedPath (ELOOP): the
    // entry at such a path is the link, which the "/" would lead through.
    // Any other failure is an OsError; each with the message above.
    void FindFirst(const QString& path, TSearchRecWin& rec);
    // namesOnly: the entries carry their name and folder, link and hidden
    // bits only (platform::DirectoryReader::SetNamesOnly). namesAndSizes: no
    // times or owner (platform::DirectoryReader::SetNamesAndSizes). prefetch,
    // when given, may supply the listing (read ahead with the same options),
    // but only one read from the folder held (TFolderPrefetch::Take).
    // namingGone: an entry gone before its look-up comes marked Gone
    // (platform::DirectoryReader::SetNamingGone).
    void FindFirstInDir(const QString& folder, TSearchRecWin& rec, bool namesOnly = false, bool namesAndSizes = false,
                        TFolderPrefetch* prefetch = nullptr, bool namingGone = false);
    void Close(TSearchRecWin& rec);
    void Save(TSearchRecWin& rec);
    void Resume(TSearchRecWin& rec);

private:
    const platform::OpenFolder* here_ = nullptr;
    // The record saved last, whose folder goes once its subfolder is open
    // (the next FindFirstInDir); it stays held when that open fails.
    TSearchRecWin* saved_ = nullptr;
    // The folder of the record closed last, the way back to its parent.
    std::unique_ptr<platform::OpenFolder> closed_;
};
} // namespace localsearch

class TDirSearchWin : public TDirSearch<TSearchRecWin, platform::FindData> {
protected:
    // A walk that reads only names and the folder bit sets this: the entries
    // inside the folders are then not looked up one by one (sizes, times and
    // the read-only bit stay 0). The listed paths themselves always are.
    bool NamesOnly = false;
    // A walk that adds up sizes sets this: the entries inside the folders
    // carry no times and no owner.
    bool NamesAndSizes = false;
    // A walk that only reads may list its folders ahead on other threads
    // through this (not owned); the entries reach the hooks as before.
    TFolderPrefetch* Prefetch = nullptr;

    // The folder holding the entry a hook is given, held by its descriptor:
    // a step on the entry goes through it by the entry's name.
    const platform::OpenFolder* Here() const { return held_.Here(); }

    void FindFirst(const QString& path, TSearchRecWin& rec) override { held_.FindFirst(path, rec); }
    void FindFirstInDir(const QString& folder, TSearchRecWin& rec) override
    {
        held_.FindFirstInDir(folder, rec, NamesOnly, NamesAndSizes, Prefetch);
    }
    bool FindNext(TSearchRecWin& rec) override { return localsearch::FindNext(rec); }
    void FindClose(TSearchRecWin& rec) override { held_.Close(rec); }
    void SaveSearch(TSearchRecWin& rec) override { held_.Save(rec); }
    void ResumeSearch(TSearchRecWin& rec) override { held_.Resume(rec); }

private:
    localsearch::HeldFolders held_;
};

// Removes everything it walks, without questions and without log lines;
// entries that cannot be removed or folders that cannot be listed are
// passed over.
class TDirDeleteSilent : public TDirSearchWin {
public:
    TDirDeleteSilent();
    ~TDirDeleteSilent() override;

    std::uint64_t RemovedCount = 0;

protected:
    void OnFile(const platform::FindData& find, const QString& path) override;
    bool OnEnterDir(const platform::FindData& find, const QString& path) override;
    void OnLeaveDir(const platform::FindData& find, const QString& path) override;
};

// Removes a folder and everything below it, without questions or log lines.
// True when nothing is there (also a missing folder) or anything was removed;
// false when nothing could be removed. Throws Exception only when the folder
// itself cannot be looked up. A symbolic link at the path is removed itself,
// never what it points at, also where the path ends in "/".
bool DeleteTreeSilently(const QString& folder);
