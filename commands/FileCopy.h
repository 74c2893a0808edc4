#pragma once
// TFileCopy: the worker that copies local files and folder trees, each to its
// own destination path, on a thread of its own ("Copy"). TDirCopy is its
// paired walk: name filters, destination folders, one CopyFile step per file.
// A file the program itself declines (DeclinedError: a FIFO, socket or
// device; a source that changed during its copy, or that another program
// removed since the listing; a destination folder that is not the one made
// or looked at) fails alone, named, the rest of the walk goes on and the
// copy fails at its end; a failure of the system ends the walk ("Copy 中止").
// The destination folders are held (HeldDestination.h): every file is made
// and named, and every folder made and re-dated, through the folder held.
//
// At its end the worker posts the refresh notification for the other pane
// (wParam 2), after a success and after a failure alike.
#include "commands/DirSearchPair.h"
#include "commands/HeldDestination.h"
#include "commands/LocalFileSteps.h"
#include "commands/WalkOperationThread.h"
#include "commands/NameFilter.h"
#include "commands/SmallFileCopies.h"
#include "foundation/OperationOptions.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TFileCopy : public TWalkOperationThread {
public:
    // Null criteria or options stand for the defaults. lastAnswer is the
    // first remembered answer (14: apply ConfrictMode without asking).
    TFileCopy(const QStringList& sources, const QStringList& dests, const FindCriteria* criteria,
              const CopyOptions* options, int lastAnswer);
    // For copying out of a temporary folder: default filters, every folder
    // made, conflicts settled by confrictMode. postAction "DelDirSilent"
    // removes postActionDir silently at the end, also after a failure; the
    // files below it are moved into place rather than copied where the file
    // systems allow.
    TFileCopy(const QStringList& sources, const QStringList& dests, int confrictMode, int lastAnswer,
              const QString& postAction, const QString& postActionDir);
    ~TFileCopy() override;

    const QStringList Sources;
    const QStringList Dests; // the full path each source is to have
    const QString PostAction;
    const QString PostActionDir;
    // The operation's remembered answer and choice; the conflict questions
    // change them for the rest of the operation. Worker thread only.
    int LastAnswer;
    const FindCriteria Criteria;
    CopyOptions Options;

    // Whether source lies in the folder that the post action removes.
    bool TakesSource(const QString& source) const;

protected:
    void Execute() override;

private:
    void RunPostAction();

    const EndNotification notify_;
};

class TDirCopy : public TDirSearchWinToWin {
public:
    // Counts the walk as one unit of the worker's progress and writes the
    // filter and option line to the operation log. Throws the regular
    // expression library's error for a filter that does not compile.
    explicit TDirCopy(TFileCopy* thread);
    ~TDirCopy() override;

    // Settles the copies still with the helpers, in order; throws the first
    // failure among them. A walk that fails calls it before reporting its
    // own error, which comes after those files.
    void FinishCopies() { Copies.Finish(); }

protected:
    void OnFile(const platform::FindData& find, QString& source, QString& destination) override;
    bool OnEnterDir(const platform::FindData& find, QString& source, QString& destination) override;
    void OnLeaveDir(const platform::FindData& find, QString& source) override;
    bool OnUnlisted(const QString& source, const std::exception& e) override;
    // A selected folder whose listing fails ends the walk; the folder made
    // for it goes again while empty, as for one below (ListOrTakeBack).
    void FindFirstInDir(const QString& folder, TSearchRecWin& rec) override;
    void OnFinish() override { Copies.Finish(); }

private:
    TFileCopy* const Thread; // not owned
    const NameFilter Filters;
    // The destination folders, held; each gets its source's times when the
    // walk leaves it, after its contents are written (they change them).
    HeldDestination Dest;
    // The folder whose listing failed last (OnUnlisted), till it is left:
    // the folder made for it goes again where it is still empty.
    QString Unlisted;
    // Small files go to helper threads; everything else in the walk waits
    // until they are settled, so the log and the folders' times come in
    // walk order.
    SmallFileCopies Copies;
};

// Writes "<criteria>, <options>" to the operation log, as a walk begins.
void WriteOptionLine(const QString& criteria, const QString& options);

// Makes the folder chosen (the one a listed entry goes into) and the ones
// above it that are missing, by their paths, top down, each like its source
// counterpart (MakeDirLike, log item "MakeDir"), for the walk's entry at
// source and destination below it (the walk's own folders below it are
// held: HeldDestination). A folder that cannot be made ends the passes with
// its item marked failed, and the operation failed; the file's own step then
// fails on the missing folder. beforeMaking, when given, runs once before
// the first folder is made.
void MakeChosenFolder(TLocalFileOperationThread& worker, const QString& chosen, const QString& source,
                      const QString& destination, const std::function<void()>& beforeMaking = {});

// The walk's step that makes (or opens) the destination folder of the
// source folder source (sourceFind) in its held parent
// (TLocalFileOperationThread::MakeDirLikeIn), for HeldDestination::Enter.
HeldDestination::MakeFolder MakeLikeSource(TLocalFileOperationThread& worker, const platform::FindData& sourceFind,
                                           const QString& source, const QString& destination);

// The destination folder held for the step of an entry at destination whose
// log item is item (name): what keeps the folder from being held fails that
// item, a decline alone (for the step's RunStep), anything else ending the
// walk.
const platform::OpenFolder& HeldForStep(TLocalFileOperationThread& worker, HeldDestination& dest,
                                        const QString& item, const QString& name, const QString& destination);
