#pragma once
// The FTP form of the single-tree walker: TDirSearchFtp lists folders through
// the worker's connection (one CWD and one listing per folder), and
// TDirFtpCalcDir counts files, folders and bytes below the selection and
// builds the folder-size report.
//
// A listing that succeeds but holds no entry is an empty folder (servers
// need not list "." and ".."). A folder whose CWD or listing is refused is a
// failure: a selected folder ends the walk with the server's error; a
// folder met below it is passed over (OnPassedOver), and the failure is
// logged and counted in ListFailures, so the operation reports it instead
// of showing the folder as empty. A connection that breaks is no refusal:
// it ends the walk with its own error, whatever folder it broke on.
#include "commands/DirSearch.h"
#include "ftp/FtpListing.h"

#include <QString>
#include <QStringList>
#include <memory>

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

// Shared by the single-tree and the pair walkers.
namespace ftpsearch {
// Changes into folder and lists it into rec, standing at its first entry. An
// empty listing gives one "." entry, which every walk passes over. Throws
// the connection's errors.
void ListFolder(TFtpEx* connection, const QString& folder, TSearchRecFtp& rec);
} // namespace ftpsearch

class TDirSearchFtp : public TDirSearch<TSearchRecFtp, FtpListItem> {
public:
    // Lists folder at once (the selection's own folder). Throws the
    // connection's errors.
    TDirSearchFtp(TLog1* log, TFtpEx* connection, const QString& folder);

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

private:
    int listFailures_ = 0;
};

class TDirFtpCalcDir : public TDirSearchFtp {
public:
    TDirFtpCalcDir(TFileOperationThread& thread, TFtpEx* connection, const QString& folder);

    // Completes the table ("[Current]", rule, "Total") and writes it to the
    // worker's operation log, one line a row, unless the worker was stopped. Called once
    // the walk has ended, also when it ended by an error.
    void WriteReport();
    const QStringList& Report() const { return report_; }

    static QString HeaderLine();
    static QString RuleLine();
    static QString DataRow(const QString& name, std::uint64_t files, std::uint64_t dirs, std::uint64_t size);

protected:
    void OnFile(const FtpListItem& find, const QString& path) override;
    bool OnEnterDir(const FtpListItem& find, const QString& path) override;
    void OnLeaveDir(const FtpListItem& find, const QString& path) override;

private:
    void CheckCancel() const;

    std::uint64_t TotalSize = 0;
    std::uint64_t TotalDirs = 0;
    std::uint64_t TotalFiles = 0;
    QString TopFolder;
    std::uint64_t FolderSize = 0;
    std::uint64_t FolderDirs = 0;
    std::uint64_t FolderFiles = 0;
    std::uint64_t CurrentSize = 0;
    std::uint64_t CurrentDirs = 0;
    std::uint64_t CurrentFiles = 0;
    QStringList report_;
    TFileOperationThread& Thread;
};
