#include "commands/FileSearch.h"

#include "commands/FileCalcDir.h"
#include "commands/OperationEnd.h"
#include "commands/OperationQueue.h"
#include "foundation/AppLogs.h"
#include "foundation/Log.h"

#include <QCoreApplication>
#include <QPointer>

TFileSearch::TFileSearch(const QStringList& sources, const FindCriteria* criteria)
    : TLocalFileOperationThread(QStringLiteral("SearchFile"), CurrentOperationContext()), Sources(sources),
      Criteria(criteria ? *criteria : DefaultSearchCriteria)
{
}

TFileSearch::~TFileSearch()
{
    TerminateAndWait();
}

void TFileSearch::Execute()
{
    try {
        BeginOperation();
        TDirSearchFile walker(this, &Criteria);
        // The hits found go to the window also after a stop or a failure of
        // the walk; the walk's error is the one reported when both fail.
        std::exception_ptr error;
        try {
            walker.WalkList(Sources);
        } catch (...) {
            error = std::current_exception();
        }
        try {
            walker.Finish();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
        if (error)
            std::rethrow_exception(error);
    } catch (...) {
        FailOperation(*this, std::current_exception());
    }
    EndOperation();
}

SearchResultEvent::SearchResultEvent(const QString& caption, const QString& hits)
    : appevent::AppEvent(appevent::SearchResult), Caption(caption), Hits(hits)
{
    WParam = reinterpret_cast<quintptr>(Caption.utf16());
    LParam = reinterpret_cast<qintptr>(Hits.utf16());
}

TDirSearchFile::TDirSearchFile(TFileSearch* thread, const FindCriteria* criteria)
    : Thread(thread), FileSearch(CompileFileSearch(criteria)), FileExclude(CompileFileExclude(criteria)),
      DirSearch(CompileDirSearch(criteria)), DirExclude(CompileDirExclude(criteria))
{
    Delimiter = u'/';
    NamesOnly = true; // the filters test names; the folder bit is all else it needs
    SearchTitle = criteria->FilePattern;
    if (!criteria->ExcFilePattern.isEmpty())
        SearchTitle += QStringLiteral("(除外=") + criteria->ExcFilePattern + QStringLiteral(")");
    SetStatus();
}

TDirSearchFile::~TDirSearchFile() = default;

void TDirSearchFile::Finish()
{
    const QString count = QStringLiteral("%1 Hit").arg(HitCount);
    if (TLog* log = Thread->Context().Log)
        log->Info(count);
    if (TLog* log = Thread->Context().ResultLog)
        log->Info(count);
    QObject* const owner = Thread->Context().OwnerWindow;
    if (HitCount == 0 || !owner)
        return;
    // The event owns its texts, so the window may take it up after this
    // walker is gone. It is sent while the worker waits, as the window
    // expects; a stopped worker gets no call into the GUI thread and posts it.
    const QString caption = QStringLiteral("検索結果:") + SearchTitle;
    QPointer<QObject> window = owner;
    const bool sent = Thread->Synchronize([&] {
        if (window) {
            SearchResultEvent e(caption, HitList);
            QCoreApplication::sendEvent(window, &e);
        }
    });
    if (!sent)
        QCoreApplication::postEvent(owner, new SearchResultEvent(caption, HitList));
}

void TDirSearchFile::SetStatus()
{
    StatusLine = QStringLiteral("%1 [%2 Hit]").arg(SearchTitle).arg(HitCount);
    Thread->SetStatusText(StatusLine, false);
}

void TDirSearchFile::OnFile(const platform::FindData& find, const QString& path)
{
    CheckWorkerStop(*Thread);
    if (!NamePasses(find.Name, FileSearch.get(), FileExclude.get()))
        return;
    if (TLog* log = Thread->Context().ResultLog)
        log->Info(path);
    HitList += path + QStringLiteral("\r\n");
    ++HitCount;
    SetStatus();
}

bool TDirSearchFile::OnEnterDir(const platform::FindData& find, const QString& path)
{
    CheckWorkerStop(*Thread);
    if (!NamePasses(find.Name, DirSearch.get(), DirExclude.get()))
        return false;
    OnFile(find, path);
    Thread->AddTotalSize(1);
    return true;
}

void TDirSearchFile::OnLeaveDir(const platform::FindData&, const QString&)
{
    CheckWorkerStop(*Thread);
    Thread->AddDoneSize(1);
}
