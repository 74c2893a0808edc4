#pragma once
// TFtpSearch: the FTP search worker ("FtpSearch"). Walks the selected
// remote entries (all in one folder) and everything below the folders whose
// names pass the folder pair of the criteria, and collects every file and
// folder whose own name passes the file pair. A hit is its "ftp://" address
// ([user "@"] host and path, no port): it goes to the operation log at once
// and into the hit list. When the walk ends, also after a stop or a failure,
// the count is logged and, with hits, the caption "検索結果:" + title and the
// list go to the main window as appevent::SearchResult (the event owns its
// texts). The worker changes nothing on the server and refreshes no pane.
//
// A folder below the selection that cannot be listed, or that the walk does
// not enter (ftpsearch::WalkPath), is passed over (its own name was already
// tested) and logged as a failed "List" item, which makes the operation
// fail after the walk. A link is a hit like a file and is never entered.
#include "commands/NameFilter.h"
#include "ftp/DirSearchFtp.h"
#include "ftp/FtpThread.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class TFtpSearch : public TFtpThread {
public:
    // Null criteria stand for DefaultSearchCriteria.
    TFtpSearch(TFtpEx* connection, const QStringList& sources, const FindCriteria* criteria,
               const OperationContext& context);
    ~TFtpSearch() override;

    const QStringList Sources;
    const FindCriteria Criteria;

protected:
    void Execute() override;
};

class TDirFtpSearch : public TDirSearchFtp {
public:
    // Lists folder at once. Throws the connection's errors and the regular
    // expression library's error for a bad pattern.
    TDirFtpSearch(TFtpSearch& thread, TFtpEx* connection, const FindCriteria* criteria, const QString& folder);
    ~TDirFtpSearch() override;

    // The finishing step, after the walk (also after its failure): logs the
    // count and hands the hits to the main window.
    void Finish();
    // The hit address of a remote path on the walker's connection.
    QString HitAddress(const QString& path) const;

    QString SearchTitle; // the file pattern, with "(除外=...)" when one is excluded
    QStringList HitList; // every hit's address, in the order found
    QString StatusLine;
    std::uint64_t HitCount = 0;

protected:
    void OnFile(const FtpWalkEntry& find, const QString& path) override;
    bool OnEnterDir(const FtpWalkEntry& find, const QString& path) override;
    void OnLeaveDir(const FtpWalkEntry& find, const QString& path) override;

private:
    void SetStatus();

    TFtpSearch& Thread; // not owned
    std::unique_ptr<NameMatcher> FileSearch, FileExclude, DirSearch, DirExclude;
};
