#pragma once
// TFileDelete: the worker that deletes local files and folder trees on a
// thread of its own, to the trash ("DelDustBox") or for good ("Del").
// TDirDelete is its walk: files go one by one as they are listed, each folder
// after its contents, unless the filters left something in it or the options
// keep folders. To the trash without name filters and with folders not kept,
// a folder goes whole, as one trash entry.
//
// What the program itself declines (DeclinedError: a folder that is no
// longer the one listed) fails that item alone: the entry stays, with every
// folder above it, the rest of the walk goes on and the operation fails at
// its end. A failure of the system ends the walk ("Del 中止").
//
// At its end the worker posts the refresh notification for the active pane
// (wParam 1), after a success and after a failure alike.
#include "commands/DirSearch.h"
#include "commands/LocalFileSteps.h"
#include "commands/WalkOperationThread.h"
#include "commands/KeptFolders.h"
#include "commands/NameFilter.h"
#include "commands/UnlockedFolders.h"
#include "foundation/OperationOptions.h"

#include <QString>
#include <QStringList>

class TFileDelete : public TWalkOperationThread {
public:
    // Null criteria or options stand for the defaults. recycle picks the
    // trash and the operation name "DelDustBox", otherwise "Del".
    // options->ConfrictMode is the read-only choice (0 keep, 1 delete anyway).
    TFileDelete(const QStringList& sources, const FindCriteria* criteria, const DeleteOptions* options,
                int lastAnswer, bool recycle);
    ~TFileDelete() override;

    const QStringList Sources;
    int LastAnswer; // of the read-only question; worker thread only
    const FindCriteria Criteria;
    DeleteOptions Options;

protected:
    void Execute() override;

private:
    const EndNotification notify_;
};

class TDirDelete : public TDirSearchWin {
public:
    // Throws the regular-expression library's error for a bad filter.
    TDirDelete(TFileDelete* thread, bool recycle);
    ~TDirDelete() override;

    // After a walk that failed: the read-only folders it made writable get
    // their modes back (UnlockedFolders::PutBackAll).
    void PutBackModes();

protected:
    void OnFile(const platform::FindData& find, const QString& path) override;
    bool OnEnterDir(const platform::FindData& find, const QString& path) override;
    void OnLeaveDir(const platform::FindData& find, const QString& path) override;
    bool OnUnlisted(const QString& path, const std::exception& e) override;

private:
    const bool Recycle;
    TFileDelete* const Thread; // not owned
    const NameFilter Filters;
    KeptFolders Kept;
    // The read-only folders entered after a yes, innermost last: they are
    // writable now, go without a second question, and get their modes back
    // where they stay.
    UnlockedFolders Unlocked;
};
