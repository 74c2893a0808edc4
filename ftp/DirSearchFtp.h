#pragma once
// The FTP form of the single-tree walker: TDirSearchFtp lists folders through
// the worker's connection (one CWD and one listing per folder; two
// listings where FtpFolderLinks::Checked meets an MLSD site), and
// TDirFtpCalcDir counts files, folders and bytes below the selection and
// builds the folder-size report.
//
// A listing that succeeds but holds no entry is an empty folder (servers
// need not list "." and ".."). A folder whose CWD or listing fails is a
// failure: a selected folder ends the walk with that error. Below it the
// failure is classified once (ClassifyFtpFailure): a folder the server
// refused, or whose name cannot be sent, is passed over (OnPassedOver), and
// the failure is logged and counted in ListFailures, so the operation
// reports it instead of showing the folder as empty; a stop, a broken
// connection or a local error ends the walk with its own error, whatever
// folder it met it on.
//
// A walk that removes, moves, counts or changes modes lists with
// FtpFolderLinks::Checked and so never enters a link: see there. Every walk,
// also one that takes the listing's word, still ends (ftpsearch::WalkPath):
// a folder that is provably one already on the path being walked, or lies
// deeper than any real tree, is passed over and reported like a folder that
// cannot be listed.
#include "commands/DirSearch.h"
#include "commands/FileCalcDir.h"
#include "ftp/FtpListing.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <tuple>
#include <vector>

class TFtpEx;
class TLog1;
class TFileOperationThread;

struct TSearchRecFtp {
    std::shared_ptr<const FtpListItems> Items;
    int Index = 0;
    // The current entry, as the walk template reads it.
    std::uint32_t Attr = 0; // the folder bit for ditDirectory only: links are files
    QString Name;
    FtpListItem FindData;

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

// How a walk learns which listed folders are links to folders.
enum class FtpFolderLinks {
    // The listing's word: MLSD of a server that follows links, a LIST with
    // the site's "-L" and a DOS listing all show such a link as a folder.
    AsListed,
    // Listed with the site's LIST options less "L" (or with MLSD, where the
    // site asks for it, and then that LIST of the same folder too): an
    // entry is a folder or a plain file only where an ls-style line marks
    // it one. One that nothing can tell from a link (a DOS listing, a LIST
    // refused or leaving it out) is taken as a link: walked as a file, never
    // entered, never given a mode.
    Checked,
};

// A folder a walk does not enter although the listing calls it one (see
// ftpsearch::WalkPath); the message says why. Passed over, never the end of
// the walk.
class FtpWalkCut : public Exception {
public:
    using Exception::Exception;
};

// Shared by the single-tree and the pair walkers.
namespace ftpsearch {

// Levels below the walk's own folder that any FTP walk enters; far above
// real trees, so only a loop the listing hides reaches it.
inline constexpr int kMaxWalkDepth = 64;

// The folders on the path a walk stands in, with their listings. Enter is
// told each folder just listed, before the walk goes into it, and throws
// FtpWalkCut where
// - the folder lies kMaxWalkDepth levels below the walk's own folder, or
// - its parent's listing cannot tell it from a link (no ls-style line: a
//   DOS <DIR>, an MLSD type=dir) and its listing is not empty and equals,
//   entry for entry with types, sizes and times, that of a folder already
//   entered on the path (a link such as "loop -> ." or "-> ..").
// A folder an ls-style line marks as one is never taken for a loop here.
class WalkPath {
public:
    // folder: the walk's own folder (never entered itself), as listed.
    void Start(const QString& folder, std::shared_ptr<const FtpListItems> listing);
    void Enter(const QString& folder, std::shared_ptr<const FtpListItems> listing);

private:
    using Key = std::tuple<QString, int, std::int64_t, QDateTime, bool>;
    struct Step {
        QString Folder;
        std::shared_ptr<const FtpListItems> Listing;
        std::vector<Key> Keys; // sorted; empty for an empty folder
    };
    static Step MakeStep(const QString& folder, std::shared_ptr<const FtpListItems> listing);
    std::vector<Step> steps_; // [0]: the walk's own folder
};

// Changes into folder and lists it into rec, standing at its first entry. An
// empty listing gives one "." entry, which every walk passes over. Throws
// the connection's errors.
void ListFolder(TFtpEx* connection, const QString& folder, TSearchRecFtp& rec,
                FtpFolderLinks links = FtpFolderLinks::AsListed);
// A folder below the selection that failed with e is passed over: the
// server refused it or its name cannot be sent. Anything else ends the walk.
bool PassesOver(const std::exception& e, const TFtpEx& connection);
// An entry whose name its listing does not vouch for (two entries of it
// share the name, or it cannot tell where the name ends): a walk that
// changes anything sends no command for it, neither to the entry nor into
// it. Begins the item (action, the entry's name), fails it with the reason,
// marks the operation failed and answers true; false, nothing logged, for
// an entry whose name is its own. The caller keeps the entry's folder.
bool DeclinesName(TLog1& log, const QString& action, const FtpListItem& entry, TFileOperationThread& thread);
} // namespace ftpsearch

class TDirSearchFtp : public TDirSearch<TSearchRecFtp, FtpListItem> {
public:
    // Lists folder at once (the selection's own folder), and every folder
    // after it, as links says. Throws the connection's errors.
    TDirSearchFtp(TLog1* log, TFtpEx* connection, const QString& folder,
                  FtpFolderLinks links = FtpFolderLinks::AsListed);

    int ListFailures() const { return listFailures_; }

protected:
    void FindFirst(const QString& path, TSearchRecFtp& rec) override;
    void FindFirstInDir(const QString& folder, TSearchRecFtp& rec) override;
    bool FindNext(TSearchRecFtp& rec) override;
    void FindClose(TSearchRecFtp& rec) override;
    bool EndsWalk(const std::exception& error) const override;
    // A folder below the selection that could not be listed is passed over
    // (logged, counted); a walk that takes away what it walked keeps it.
    virtual void OnPassedOver(const QString& /*folder*/) {}

    QString Folder;
    TSearchRecFtp Listing;
    TLog1* Log;
    TFtpEx* Connection;
    const FtpFolderLinks Links;

private:
    int listFailures_ = 0;
    ftpsearch::WalkPath path_;
};

class TDirFtpCalcDir : public TDirSearchFtp {
public:
    TDirFtpCalcDir(TFileOperationThread& thread, TFtpEx* connection, const QString& folder);

    // Completes the table (the local one's rows: a selected folder's row,
    // "[Current]", rule, "Total", each marked where its count misses a
    // folder the server would not list, and notes naming them) and writes it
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
    void OnFile(const FtpListItem& find, const QString& path) override;
    bool OnEnterDir(const FtpListItem& find, const QString& path) override;
    void OnLeaveDir(const FtpListItem& find, const QString& path) override;
    void OnPassedOver(const QString& folder) override { Table.MissFolder(folder); }

private:
    void CheckCancel() const;

    SizeTable Table;
    QStringList report_;
    TFileOperationThread& Thread;
};
