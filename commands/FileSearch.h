#pragma once
// TFileSearch: collects every file and folder below the given paths whose
// own name passes a name filter, on a worker thread ("SearchFile"). Each hit
// goes to the result log at once; in the finishing step the count goes to
// both logs and, when there were hits, the caption and the hit list go to
// the main window as appevent::SearchResult (also after a stop or a failure
// of the walk).
// TDirSearchFile is its walk.
#include "commands/DirSearch.h"
#include "commands/LocalFileSteps.h"
#include "commands/NameFilter.h"
#include "foundation/AppEvents.h"
#include "foundation/OperationOptions.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class QObject;

class TFileSearch : public TLocalFileOperationThread {
public:
    // Null criteria stand for DefaultSearchCriteria.
    TFileSearch(const QStringList& sources, const FindCriteria* criteria);
    ~TFileSearch() override;

    const QStringList Sources;
    const FindCriteria Criteria;

protected:
    void Execute() override;
};

// The search result as the main window receives it: the caption and the
// hits, one path each (a name may hold a line break, so the hits are no
// text of lines).
class SearchResultEvent : public appevent::AppEvent {
public:
    SearchResultEvent(const QString& caption, const QStringList& hits);
    const QString Caption;
    const QStringList Hits;
};

// What a search shows as its title: the file pattern, with "(除外=...)" when
// one is excluded.
QString SearchTitleOf(const FindCriteria& criteria);

// Runs walk, then finish also when walk failed, so the hits found so far
// reach the window after a stop or a failure. Rethrows the walk's error, else
// finish's.
void WalkThenFinish(const std::function<void()>& walk, const std::function<void()>& finish);

// Hands "検索結果:<title>" and the hit list to the main window of worker's
// context, where there is one: sent while the worker waits, as the window
// expects; a stopped worker gets no call into the GUI thread and posts it
// (the event owns its texts). Throws what the call into the GUI thread throws.
void SendSearchResult(TFileOperationThread& worker, const QString& title, const QStringList& hits);

class TDirSearchFile : public TDirSearchWin {
public:
    // Throws the regular-expression library's error for a bad pattern.
    TDirSearchFile(TFileSearch* thread, const FindCriteria* criteria);
    ~TDirSearchFile() override;
    // The finishing step, after the walk (also after its failure): logs the
    // count and hands the hits to the main window. Throws what the call into
    // the GUI thread throws.
    void Finish();

    QString SearchTitle; // the file pattern, with "(除外=...)" when one is excluded
    QStringList HitList; // every hit's full path, in the order found
    QString StatusLine;
    std::uint64_t HitCount = 0;

protected:
    void OnFile(const platform::FindData& find, const QString& path) override;
    bool OnEnterDir(const platform::FindData& find, const QString& path) override;
    void OnLeaveDir(const platform::FindData& find, const QString& path) override;
    bool OnUnlisted(const QString& path, const std::exception& e) override;

private:
    void SetStatus();

    TFileSearch* const Thread; // not owned
    std::unique_ptr<NameMatcher> FileSearch, FileExclude, DirSearch, DirExclude;
};
