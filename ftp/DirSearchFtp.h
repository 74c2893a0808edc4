#pragma once
// The FTP form of the single-tree walker: TDirSearchFtp lists folders through
// the worker's connection (one CWD and one listing per folder; two
// listings where FtpFolderLinks::Checked meets an MLSD site; the folders
// above its own once, and the looks of ftpsearch::WalkPath), and
// TDirFtpCalcDir counts files, folders and bytes below the selection and
// builds the folder-size report.
//
// Every listed entry gets its kind once, from the listings the walk asked
// for (FtpEntryKind, in FtpWalkEntry::Kind), and every walker reads it: the
// walk goes into folders, links and files reach OnFile.
//
// A listing that succeeds but holds no entry is an empty folder (servers
// need not list "." and ".."); one the server says it could not read
// (FtpListingUnread) is a refused listing. A folder whose CWD or listing
// fails is classified once (ClassifyFtpFailure): a folder the server
// refused, cut the listing of short, or whose name cannot be sent, or that
// the walk does not enter (FtpWalkCut), is passed over (OnPassedOver)
// wherever it stands, a selected one too (no OnLeaveDir follows for it),
// and its "List" item fails and so does the operation, through the local
// walks' one body (PassOverUnlistedFolder, commands/OperationEnd.h),
// instead of showing the folder as empty; the walk goes on with the rest.
// A stop, a broken connection or a local error ends the walk with its own
// error, whatever folder it met it on. The selection's own folder is listed
// for its entries alone: a part the server cut short serves, and a selected
// entry not in it fails alone in the server's words.
//
// No link a listing marks is entered. A link that a listing shows as a
// folder cannot be told from one, except where it leads back up: every walk
// ends (ftpsearch::WalkPath), since a folder that may be one above it on the
// path, or lies deeper than any real tree, is passed over and reported like
// a folder that cannot be listed.
#include "commands/DirSearch.h"
#include "commands/FileCalcDir.h"
#include "ftp/FtpListing.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <tuple>
#include <vector>

class KeptFolders;
class TFtpEx;
class TLog1;
class TFileOperationThread;

// What a walk makes of one listed entry.
enum class FtpEntryKind : std::uint8_t {
    File, // neither a folder nor a link by any listing the walk asked for
    // A folder an ls-style line shows as one.
    Folder,
    // A folder by the word of a listing that cannot show a link as one (a
    // DOS <DIR>, an MLSD folder the LIST leaves out or cannot mark): what
    // the server calls it, a folder; a removing walk tries DELE on it
    // first, which takes a link away and is refused for a folder.
    UnvouchedFolder,
    // A listing marks it a link (an ls-style "l" line, an MLSD "slink");
    // what it leads to is not known.
    Link,
    // A link that leads to a folder: MLSD lists it as a folder and the LIST
    // of the same folder marks it a link.
    FolderLink,
};

// A listed entry as a walk takes it: the listing's item (on an MLSD site,
// with the mode texts, and for a link the size, of the LIST line where that
// LIST has one) and its kind. The item's ItemType is the kind's, whatever
// the listing said: it follows every decision of the walk.
struct FtpWalkEntry : FtpListItem {
    FtpWalkEntry() = default;
    // item with the kind its own listing gives it.
    explicit FtpWalkEntry(FtpListItem item);

    FtpEntryKind Kind() const { return kind_; }
    void SetKind(FtpEntryKind kind);
    bool IsFolder() const { return kind_ == FtpEntryKind::Folder || kind_ == FtpEntryKind::UnvouchedFolder; }
    bool IsLink() const { return kind_ == FtpEntryKind::Link || kind_ == FtpEntryKind::FolderLink; }

private:
    FtpEntryKind kind_ = FtpEntryKind::File;
};
using FtpWalkListing = std::vector<FtpWalkEntry>;

struct TSearchRecFtp {
    std::shared_ptr<const FtpWalkListing> Items;
    // Where the server cut the listing short and the walk took the part
    // (FtpCutListing::Part): its FtpListingCut. Null for a whole listing.
    std::exception_ptr Cut;
    int Index = 0;
    // The current entry, as the walk template reads it.
    std::uint32_t Attr = 0; // the folder bit for folders only: links are files
    QString Name;
    FtpWalkEntry FindData;

    void Load();
    // Steps to the next entry of the listing; false at its end.
    bool Next()
    {
        if (!Items || Index + 1 >= static_cast<int>(Items->size())) return false;
        ++Index;
        Load();
        return true;
    }
    void Close() { Items.reset(); }
};

// How a walk lists its folders.
enum class FtpFolderLinks {
    // The listing's word: the site's LIST options (a server that passes on
    // "-L" shows a link by its target) or MLSD, which many servers answer
    // following links. A walk that only reads (download, search) lists so.
    AsListed,
    // Listed so that a server that marks links marks them: the site's LIST
    // options less "L", or MLSD and that LIST of the same folder beside it
    // (a refused LIST leaves MLSD's word). A walk that removes, moves,
    // counts or changes modes lists so: an entry a listing marks a link is
    // never entered, and one no listing marks is what the server calls it.
    Checked,
};

// What a walk makes of a listing the server cut short (FtpListingCut).
enum class FtpCutListing {
    // The folder's listing fails with the server's words: a walk through
    // its entries never takes a part for the folder.
    Fails,
    // The entries that came are kept, TSearchRecFtp::Cut says the rest is
    // not known: for finding named entries (the selection's own folder, a
    // look-up), where one that is not among them fails as not listed.
    Part,
};

// A folder a walk does not enter although the listing calls it one (see
// ftpsearch::WalkPath); the message says why. Passed over, never the end of
// the walk.
class FtpWalkCut : public Exception {
public:
    using Exception::Exception;
};
inline bool IsFtpWalkCut(const std::exception& e) { return dynamic_cast<const FtpWalkCut*>(&e) != nullptr; }

// Shared by the single-tree and the pair walkers.
namespace ftpsearch {

// Levels below the walk's own folder that any FTP walk enters; far above
// real trees, so only a loop the listing hides reaches it.
inline constexpr int kMaxWalkDepth = 64;

// The folders on the path a walk stands in, with their listings, from the
// server's root down. A folder above the walk's own one is known by its
// path alone, and listed (once) only where a folder the walk enters holds a
// folder of the name the path goes on through below it: no other can be
// that folder once more, so a walk costs no listing of the folders above it
// (one that cannot be listed is compared with nothing). Enter is told each
// folder just listed, before the walk goes into it, and throws FtpWalkCut
// where
// - the folder lies kMaxWalkDepth levels below the walk's own folder, or
// - it may be a folder above it once more (a link back up that a listing
//   shows as a folder, whatever the listing style): it holds what the walk
//   has not yet touched of a folder above and the folder the path goes on
//   through there, and the names of the path from that folder down, walked
//   again below it, list as it does itself, and one level further as the
//   first of them. A real chain (a/a/a/f.txt with equal times) lists
//   otherwise somewhere on that round and is entered. Listings equal that
//   far, or a look the server refuses, cannot be told from a loop: the
//   folder is passed over in words that say so.
// The looks list folders as the walk does, on its connection; a stop, a
// broken connection or a local error passes on.
class WalkPath {
public:
    // folder: the walk's own folder (never entered itself), as listed.
    void Start(TFtpEx* connection, FtpFolderLinks links, const QString& folder,
               std::shared_ptr<const FtpWalkListing> listing);
    // An entry of the walk's own folder is walked now: those walked before
    // may have been changed by the walk.
    void Select(const QString& name);
    void Enter(const QString& folder, std::shared_ptr<const FtpWalkListing> listing);

private:
    using Key = std::tuple<QString, int, std::int64_t, QDateTime>;
    using Entries = QHash<QString, const FtpWalkEntry*>;
    struct Step {
        QString Folder;
        // Null for a folder above the walk's own one not listed yet.
        std::shared_ptr<const FtpWalkListing> Listing;
        std::vector<Key> Keys; // sorted; empty for an empty folder
        Entries ByName;
        bool Unlistable = false; // listed for a look, and that failed
    };
    static Step MakeStep(const QString& folder, std::shared_ptr<const FtpWalkListing> listing);
    // The folders above the walk's own one, by their paths, not listed.
    void AddAbove();
    // Whether steps_[i] is listed, listing it now where it was not yet;
    // false where it cannot be (a stop, a broken connection or a local
    // error passes on).
    bool Listed(size_t i);
    // folder listed for a look; FtpWalkCut naming above where the server
    // refuses it.
    Step Look(const QString& folder, const QString& above);
    // What of steps_[i] the walk cannot have changed yet is in folder as
    // listed there, and so is the folder next the path goes on through.
    // Lists steps_[i] (Listed) only where folder holds a folder named next.
    bool HoldsUntouched(size_t i, const QString& next, const Step& folder);
    // Whether step walks as steps_[i] does (see Enter): false where a
    // listing differs; FtpWalkCut where a look is refused.
    bool Repeats(const Step& step, size_t i);

    TFtpEx* connection_ = nullptr;
    FtpFolderLinks links_ = FtpFolderLinks::AsListed;
    std::vector<Step> steps_; // from the highest folder listed down
    size_t own_ = 0;          // the walk's own folder in steps_
    bool aboveAdded_ = false;
    QSet<QString> selected_;
};

// The entries of a walk's own folder by the path each is selected by (the
// folder joined with its name by CombinePath, compared exactly), made once
// per listing: a selected path is found in one look, whatever the folder's
// size and the selection's. Of entries that share a path, the first.
class SelectedEntries {
public:
    void Index(const QString& folder, const FtpWalkListing& items);
    // Points rec at path's entry of listing (the one indexed), as a walk's
    // FindFirst gives it; false where it holds none.
    bool Find(const TSearchRecFtp& listing, const QString& path, TSearchRecFtp& rec) const;

private:
    QHash<QString, int> byPath_;
};

// Changes into folder and lists it into rec, standing at its first entry. An
// empty listing gives one "." entry, which every walk passes over. Throws
// the connection's errors; a listing cut short as cut says (on an MLSD site
// a Checked part holds only the entries its LIST beside it marks too).
void ListFolder(TFtpEx* connection, const QString& folder, TSearchRecFtp& rec,
                FtpFolderLinks links = FtpFolderLinks::AsListed, FtpCutListing cut = FtpCutListing::Fails);
// Where rec's listing was cut short (FtpCutListing::Part), an entry the
// part does not hold cannot be told absent: throws RefusedListedPath in the
// server's words (the item that fails names the entry). Nothing otherwise.
void RefuseUnlistedInCut(const TSearchRecFtp& rec);
// A folder below the selection that failed with e is passed over: the
// server refused it, cut its listing short, or its name cannot be sent.
// Anything else ends the walk.
// A selected folder is passed over alone so too (its item fails), and the
// next selected entry walked.
bool PassesOver(const std::exception& e, const TFtpEx& connection);
// Whether the link entry at path leads to a folder: FolderLink does; of a
// Link the server's CWD tells (the connection may stand in it afterwards),
// and a name that cannot be sent does not (the step that sends it fails).
// Throws a stop, a broken connection or a local error.
bool LeadsToFolder(TFtpEx& connection, const FtpWalkEntry& entry, const QString& path);
// The kind of the entry name in folder as a Checked walk takes it; File
// where the listing does not show it. Throws the connection's errors, and
// where the listing was cut short without it, that listing's FtpListingCut.
FtpEntryKind CheckedKind(TFtpEx& connection, const QString& folder, const QString& name);
// An entry whose name its listing does not vouch for (two entries of it
// share the name, it cannot tell where the name ends, or a listing beside
// it cannot tell what the entry is): a walk that changes anything sends no
// command for it, neither to the entry nor into it. Begins the item
// (action, the entry's name) and throws DeclinedError with the reason; an
// entry whose name is its own passes, nothing logged. Walks run it as a
// step (RunStep, KeptFolders::Done: the item fails alone, the entry's
// folder stays, and the walk goes on).
void CheckListedName(TLog1& log, const QString& action, const FtpListItem& entry);
// RMD of the folder at path, which the walk has emptied, on the worker's
// item begun for it. A refusal (the folder holds what its listing did not
// show, or the user may not remove it) fails that item alone and keeps the
// folders above it (kept); the walk goes on to the rest of the selection.
// True when the folder went. Transport failures and stops pass on.
bool RemoveEmptiedFolder(TFtpEx& connection, TFileOperationThread& worker, KeptFolders& kept, const QString& path);
} // namespace ftpsearch

class TDirSearchFtp : public TDirSearch<TSearchRecFtp, FtpWalkEntry> {
public:
    // Lists folder at once (the selection's own folder), and every folder
    // after it, as links says; what it passes over fails on worker's log
    // and result. Throws the connection's errors.
    TDirSearchFtp(TFileOperationThread& worker, TFtpEx* connection, const QString& folder,
                  FtpFolderLinks links = FtpFolderLinks::AsListed);

protected:
    void FindFirst(const QString& path, TSearchRecFtp& rec) override;
    void FindFirstInDir(const QString& folder, TSearchRecFtp& rec) override;
    bool FindNext(TSearchRecFtp& rec) override;
    void FindClose(TSearchRecFtp& rec) override;
    bool EndsWalk(const std::exception& error) const override;
    bool PassesOverListedFolder(const std::exception& error) const override
    {
        return ftpsearch::PassesOver(error, *Connection);
    }
    // A selected path the walk declines as written fails alone, and the
    // walk goes on.
    bool OnUnlisted(const QString& path, const std::exception& error) override;
    // A folder below the selection that could not be listed, or any that
    // the walk does not enter (FtpWalkCut), is passed over for why (its
    // item failed already); a walk that takes away what it walked keeps it.
    virtual void OnPassedOver(const QString& /*folder*/, const std::exception& /*why*/) {}

    QString Folder;
    TSearchRecFtp Listing;
    TLog1* Log; // the worker's
    TFtpEx* Connection;
    const FtpFolderLinks Links;

private:
    TFileOperationThread& worker_;
    ftpsearch::WalkPath path_;
    ftpsearch::SelectedEntries selected_;
};

class TDirFtpCalcDir : public TDirSearchFtp {
public:
    TDirFtpCalcDir(TFileOperationThread& thread, TFtpEx* connection, const QString& folder);

    // Completes the table (the local one's rows: a selected folder's row,
    // "[Current]", rule, "Total", each marked where its count misses a
    // folder the server would not list or the walk did not enter, and notes
    // naming them) and writes it
    // to the worker's operation log, one line a row, unless the worker was
    // stopped. Called once the walk has ended, with walk Partly when it
    // ended by an error.
    void WriteReport(SizeCounted walk);
    const QStringList& Report() const { return report_; }

    static QString HeaderLine();
    static QString RuleLine();
    static QString DataRow(const QString& name, std::uint64_t files, std::uint64_t dirs, std::uint64_t size,
                           SizeCounted counted = SizeCounted::All);

protected:
    // A link counts as itself: its own size, never what it leads to.
    void OnFile(const FtpWalkEntry& find, const QString& path) override;
    bool OnEnterDir(const FtpWalkEntry& find, const QString& path) override;
    void OnLeaveDir(const FtpWalkEntry& find, const QString& path) override;
    void OnPassedOver(const QString& folder, const std::exception& why) override;

private:

    SizeTable Table;
    QStringList report_;
    TFileOperationThread& Thread;
};
