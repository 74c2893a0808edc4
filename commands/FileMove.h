#pragma once
// TFileMove: the worker that moves local files and folder trees, each to its
// own destination path, on a thread of its own ("Move"). TDirMove is its
// paired walk. Without name filters a folder goes in one rename where that is
// possible; otherwise the folder is made at the destination, its entries are
// moved one by one and the emptied source folder is removed on the way out.
// Source folders that still hold entries the filters left behind stay, and
// so does every folder above one that could not be listed (the walk fails).
// A folder made at the destination gets its source's times on the way out.
//
// A read-only folder keeps its mode: a rename that the system allows as it
// is asks nothing (within one folder, or as a user who may write any
// folder). Where the system wants the folder's write bit (a rename into
// another folder, or a walk that empties it) the read-only question comes
// first, and the folder gets its mode back where it arrives or where it
// stays (UnlockedFolders.h), also after a failure.
//
// A source entry is only ever removed once it is completely in its new place:
// renames are atomic, a file moved to another file system is deleted only
// after its copy succeeded, and a source folder is removed only when empty.
//
// What the program itself declines (DeclinedError: a source saved over
// while it was copied to another file system, which stays beside its copy;
// one that changed during its copy; a folder that is no longer the one
// listed; a source another program removed since the listing; a special
// file; a destination folder that is not the one made or
// looked at) fails that item alone: the entry stays, with every folder
// above it, the rest of the walk goes on and the move fails at its end. A
// failure of the system ends the walk ("Move 中止").
//
// The destination folders are held (HeldDestination.h): a whole folder is
// renamed into the folder held, and the entries of a folder moved one by
// one go into the folder made or opened there.
//
// At its end the worker posts the refresh notification for both panes
// (wParam 3), after a success and after a failure alike.
#include "commands/DirSearchPair.h"
#include "commands/FileCopy.h"
#include "commands/LocalFileSteps.h"
#include "commands/WalkOperationThread.h"
#include "commands/KeptFolders.h"
#include "commands/NameFilter.h"
#include "commands/UnlockedFolders.h"
#include "foundation/OperationOptions.h"

#include <QString>
#include <QStringList>

class TFileMove : public TWalkOperationThread {
public:
    // Null criteria or options stand for the defaults.
    TFileMove(const QStringList& sources, const QStringList& dests, const FindCriteria* criteria,
              const MoveOptions* options, int lastAnswer);
    ~TFileMove() override;

    const QStringList Sources;
    const QStringList Dests;
    // Shared by the conflict questions and the read-only question of a
    // source folder's removal. Worker thread only.
    int LastAnswer;
    const FindCriteria Criteria;
    MoveOptions Options;

protected:
    void Execute() override;

private:
    const EndNotification notify_;
};

class TDirMove : public TDirSearchWinToWin {
public:
    // Throws the regular-expression library's error for a bad filter.
    explicit TDirMove(TFileMove* thread);
    ~TDirMove() override;

    // After a walk that failed: the read-only folders it made writable get
    // their modes back (UnlockedFolders::PutBackAll).
    void PutBackModes();

protected:
    void OnFile(const platform::FindData& find, QString& source, QString& destination) override;
    bool OnEnterDir(const platform::FindData& find, QString& source, QString& destination) override;
    void OnLeaveDir(const platform::FindData& find, QString& source) override;
    bool OnUnlisted(const QString& source, const std::exception& e) override;
    // A selected folder whose listing fails ends the walk; the folder made
    // for it goes again while empty, as for one below (ListOrTakeBack).
    void FindFirstInDir(const QString& folder, TSearchRecWin& rec) override;

private:
    // The one rename of a whole folder: true when the folder is done with
    // (moved, declined, or kept by the read-only answer), false to walk it.
    bool MoveWhole(const platform::FindData& find, const QString& source, const QString& destination);

    TFileMove* const Thread; // not owned
    const NameFilter Filters;
    KeptFolders Kept;
    // The destination folders, held; each gets its source's times when the
    // walk leaves it.
    HeldDestination Dest;
    // The folder whose listing failed last (OnUnlisted), till it is left:
    // the folder made for it goes again where it is still empty.
    QString Unlisted;
    // The read-only question of a source folder about to be emptied has its
    // own remembered choice: a yes to it must not become an overwrite of the
    // conflicts that follow.
    int ReadOnlyMode = ConfrictDeleteNothing;
    int ReadOnlyAnswer = 0;
    UnlockedFolders Unlocked;
};
