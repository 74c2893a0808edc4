/*
 * Runs a name search on a worker thread. TFileSearch::Execute builds a TDirSearchFile walker whose
 * callbacks test each entry's name, record hits in the result log and hit list, and update the
 * status line and folder progress. WalkThenFinish makes Finish run after the walk even when the
 * walk throws, so the count is logged and the hits are sent to the window before the error
 * propagates. SendSearchResult delivers them through the worker's synchronous call, posting the
 * event when that call is not made.
 */
#include "commands/FileSearch.h"

#include "commands/FileCalcDir.h"
#include "commands/OperationEnd.h"
#include "commands/OperationQueue.h"
#include "foundation/AppLogs.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"

#include <QCoreApplication>
#include <QPointer>

TFileSearch::TFileSearch(const QStringList& sources, const FindCriteria* criteria)
    : TLocalFileOperationThread(QStringLiteral("SearchFile"), CurrentOperationContext()), Sources(sources),
      Criteria(criteria ? *criteria : DefaultSearchCriteria)
{
}

TFileSearch::~TFileSearch()
{
    // Waits for the thread before Sources and Criteria, which the walker reads, are destroyed.
    TerminateAndWait();
}

void TFileSearch::Execute()
{
    try {
        BeginOperation();
        // A bad pattern throws here, before any walking, and lands in the catch below.
        TDirSearchFile walker(this, &Criteria);
        WalkThenFinish([&] { walker.WalkList(Sources); }, [&] { walker.Finish(); });
    } catch (...) {
        FailOperation(*this, std::current_exception());
    }
    // Runs after success and failure alike, since a failure is recorded rather than rethrown.
    EndOperation();
}

QString SearchTitleOf(const FindCriteria& criteria)
{
    QString title = criteria.FilePattern;
    if (!criteria.ExcFilePattern.isEmpty())
        title += QStringLiteral("(除外=") + criteria.ExcFilePattern + QLatin1Char(')');
    return title;
}

void WalkThenFinish(const std::function<void()>& walk, const std::function<void()>& finish)
{
    std::exception_ptr error;
    try {
        walk();
    } catch (...) {
        error = std::current_exception();
    }
    try {
        finish();
    } catch (...) {
        // A finish error is kept only when the walk succeeded, so when both fail the walk's error
        // is rethrown.
        if (!error)
            error = std::current_exception();
    }
    if (error)
        std::rethrow_exception(error);
}

void SendSearchResult(TFileOperationThread& worker, const QString& title, const QStringList& hits)
{
    QObject* const owner = worker.Context().OwnerWindow;
    if (!owner)
        return;
    const QString caption = QStringLiteral("検索結果:") + title;
    // The QPointer becomes null if the window is destroyed before the GUI thread runs the call, so
    // no event reaches a deleted object.
    QPointer<QObject> window = owner;
    const bool sent = worker.Synchronize([&] {
        if (window) {
            SearchResultEvent e(caption, hits);
            QCoreApplication::sendEvent(window, &e);
        }
    });
    // When the synchronous call is not made, the event is posted instead; Qt takes ownership of a
    // posted event and deletes it after delivery.
    if (!sent)
        QCoreApplication::postEvent(owner, new SearchResultEvent(caption, hits));
}

SearchResultEvent::SearchResultEvent(const QString& caption, const QStringList& hits)
    : appevent::AppEvent(appevent::SearchResult), Caption(caption), Hits(hits)
{
}

TDirSearchFile::TDirSearchFile(TFileSearch* thread, const FindCriteria* criteria)
    : Thread(thread), FileSearch(CompileFileSearch(criteria)), FileExclude(CompileFileExclude(criteria)),
      DirSearch(CompileDirSearch(criteria)), DirExclude(CompileDirExclude(criteria))
{
    Delimiter = u'/';
    NamesOnly = true; // the filters test names; the folder bit is all else it needs
    SearchTitle = SearchTitleOf(*criteria);
    SetStatus();
}

TDirSearchFile::~TDirSearchFile() = default;

void TDirSearchFile::Finish()
{
    const QString count = QStringLiteral("%1 Hit").arg(HitCount);
    // Each log is written only when it exists. A zero count is logged, but no result is sent.
    if (TLog* log = Thread->Context().Log)
        log->Info(count);
    if (TLog* log = Thread->Context().ResultLog)
        log->Info(count);
    if (HitCount > 0)
        SendSearchResult(*Thread, SearchTitle, HitList);
}

void TDirSearchFile::SetStatus()
{
    StatusLine = QStringLiteral("%1 [%2 Hit]").arg(SearchTitle, QString::number(HitCount));
    Thread->SetStatusText(StatusLine, false);
}

void TDirSearchFile::OnFile(const platform::FindData& find, const QString& path)
{
    Thread->CheckStop(msg::Abort);
    if (!NamePasses(find.Name, FileSearch.get(), FileExclude.get()))
        return;
    if (TLog* log = Thread->Context().ResultLog)
        log->Info(path);
    HitList.append(path);
    ++HitCount;
    SetStatus();
}

bool TDirSearchFile::OnEnterDir(const platform::FindData& find, const QString& path)
{
    Thread->CheckStop(msg::Abort);
    if (!NamePasses(find.Name, DirSearch.get(), DirExclude.get()))
        return false;
    // A folder whose name passes the folder filters is also tested against the file filters here,
    // so it can count as a hit itself.
    OnFile(find, path);
    // Progress counts folders: one toward the total on entry and one toward done on leaving.
    Thread->AddTotalSize(1);
    return true;
}

void TDirSearchFile::OnLeaveDir(const platform::FindData&, const QString&)
{
    Thread->CheckStop(msg::Abort);
    Thread->AddDoneSize(1);
}

bool TDirSearchFile::OnUnlisted(const QString& path, const std::exception& e)
{
    return PassOverUnlistedFolder(*Thread, path, e);
}
