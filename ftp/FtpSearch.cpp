#include "ftp/FtpSearch.h"

#include "commands/FileSearch.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "ftp/FtpAddress.h"
#include "ftp/FtpEx.h"
#include "platform/Exception.h"
#include "platform/PathParts.h"

// Criteria is copied, so the caller's object need not outlive the thread; a null pointer takes
// DefaultSearchCriteria.
TFtpSearch::TFtpSearch(TFtpEx* connection, const QStringList& sources, const FindCriteria* criteria,
                       const OperationContext& context)
    : TFtpThread(connection, QStringLiteral("FtpSearch"), context), Sources(sources),
      Criteria(criteria ? *criteria : DefaultSearchCriteria)
{
}

TFtpSearch::~TFtpSearch() { TerminateAndWait(); }

void TFtpSearch::Execute()
{
    RunFtpOperation(-1, [this] {
        // An empty selection does nothing at all: no walker, no log line, no result.
        if (Sources.isEmpty()) return;
        // All sources share one folder, so the first one's parent serves as the walk's start for
        // every source.
        const QString start = platform::ParentPath(Sources.first());
        TDirFtpSearch walker(*this, Connection(), &Criteria, start);
        // Finish is handed over apart from the walk so that the count and the hits found so far
        // still go out when the walk throws or is stopped.
        WalkThenFinish([&] { walker.WalkList(Sources); }, [&] { walker.Finish(); });
    });
}

TDirFtpSearch::TDirFtpSearch(TFtpSearch& thread, TFtpEx* connection, const FindCriteria* criteria,
                             const QString& folder)
    : TDirSearchFtp(thread, connection, folder), Thread(thread),
      FileSearch(CompileFileSearch(criteria)), FileExclude(CompileFileExclude(criteria)),
      DirSearch(CompileDirSearch(criteria)), DirExclude(CompileDirExclude(criteria))
{
    // The title is set before SetStatus, which then shows it with a hit count of 0.
    SearchTitle = SearchTitleOf(*criteria);
    SetStatus();
}

TDirFtpSearch::~TDirFtpSearch() = default;

QString TDirFtpSearch::HitAddress(const QString& path) const
{
    QString address = QStringLiteral("ftp://");
    if (!Connection->Username.isEmpty()) address += Connection->Username + u'@';
    // As the pane's address: a hit opened later finds this server again.
    return address + JoinFtpHostPort(Connection->Host, Connection->Port) + path;
}

void TDirFtpSearch::Finish()
{
    // The count is logged even when it is 0; only a non-zero count sends a result.
    if (TLog* log = Thread.Context().Log) log->Info(QStringLiteral("%1 Hit").arg(HitCount));
    if (HitCount > 0) SendSearchResult(Thread, SearchTitle, HitList);
}

void TDirFtpSearch::SetStatus()
{
    StatusLine = QStringLiteral("%1 [%2 Hit]").arg(SearchTitle, QString::number(HitCount));
    Thread.SetStatusText(StatusLine, false);
}

void TDirFtpSearch::OnFile(const FtpWalkEntry& find, const QString& path)
{
    // Checking the stop on each entry ends the walk at the next entry after a stop.
    Thread.CheckStop<FtpStopped>(msg::Abort);
    // A name failing the file pair of the criteria is neither logged nor counted.
    if (!NamePasses(find.FileName, FileSearch.get(), FileExclude.get())) return;
    const QString address = HitAddress(path);
    if (TLog* log = Thread.Context().Log) log->Info(address);
    HitList.append(address);
    ++HitCount;
    SetStatus();
}

bool TDirFtpSearch::OnEnterDir(const FtpWalkEntry& find, const QString& path)
{
    Thread.CheckStop<FtpStopped>(msg::Abort);
    // A folder whose name fails the folder pair is neither entered nor tested as a hit; one that
    // passes is tested against the file pair through OnFile and entered whether it is a hit or
    // not.
    if (!NamePasses(find.FileName, DirSearch.get(), DirExclude.get())) return false;
    OnFile(find, path);
    return true;
}

void TDirFtpSearch::OnLeaveDir(const FtpWalkEntry&, const QString&)
{
    Thread.CheckStop<FtpStopped>(msg::Abort);
}
