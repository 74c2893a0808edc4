#pragma once
// TFileCopy: the worker that copies local files and folder trees, each to its
// own destination path, on a thread of its own ("Copy"). TDirCopy is its
// paired walk: name filters, destination folders, one CopyFile step per file.
// A file the program itself declines (DeclinedError: a FIFO, socket or
// device; a source that changed during its copy) fails alone, the rest of
// the walk goes on and the copy fails at its end; a failure of the system
// ends the walk ("Copy 中止").
//
// At its end the worker posts the refresh notification for the other pane
// (wParam 2), after a success and after a failure alike.
#include "commands/DirSearchPair.h"
#include "commands/LocalFileSteps.h"
#include "commands/OperationEnd.h"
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

// The destinations of the folders a copy or move walk is inside, innermost
// last: a folder gets its source's times when the walk leaves it, after its
// contents are written (they change the folder's times).
class EnteredFolders {
public:
    void Enter(const QString& destination) { stack_.push_back(destination); }
    // Leaves the innermost folder; its destination, if it exists as a
    // folder, gets the times of sourceFind.
    void Leave(TLocalFileOperationThread& worker, const platform::FindData& sourceFind);

private:
    std::vector<QString> stack_;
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
    void OnFinish() override { Copies.Finish(); }

private:
    // Whether destination lies directly in the innermost folder entered,
    // and this walk made that folder (nothing was in it then).
    bool InFreshFolder(const QString& destination) const;

    TFileCopy* const Thread; // not owned
    const NameFilter Filters;
    EnteredFolders Entered;
    // Per folder entered: its destination when this walk made it, else empty.
    std::vector<QString> Fresh;
    // Small files go to helper threads; everything else in the walk waits
    // until they are settled, so the log and the folders' times come in
    // walk order.
    SmallFileCopies Copies;
};

// Writes "<criteria>, <options>" to the operation log, as a walk begins.
void WriteOptionLine(const QString& criteria, const QString& options);

// Throws Exception "以降全て中止" once the worker has been asked to stop.
void CheckWorkerCancel(const TFileOperationThread& worker);

// Makes the folders that a file's destination still lacks, top down, each
// like its source counterpart (MakeDirLike, log item "MakeDir"). A folder
// that cannot be made ends the passes with its item marked failed; the file's
// own step then fails on the missing folder.
// beforeMaking, when given, runs once before the first folder is made.
void MakeMissingDestinationFolders(TLocalFileOperationThread& worker, const QString& source,
                                   const QString& destination, const std::function<void()>& beforeMaking = {});

// MakeDirLike for a folder the walk goes on into. A failure is written to the
// item and fails the operation, but does not stop the walk: the entries
// inside then fail in their own steps. False when it failed.
bool MakeDestinationFolder(TLocalFileOperationThread& worker, const QString& templateFolder, const QString& path);
