#pragma once
// TFileDelete: the worker that deletes local files and folder trees on a
// thread of its own, to the trash ("DelDustBox") or for good ("Del").
// TDirDelete is its walk: files go one by one as they are listed, each folder
// after its contents, unless the filters left something in it or the options
// keep folders. To the trash without name filters and with folders not kept,
// a folder goes whole, as one trash entry, where the read-only answer keeps
// nothing inside it (TrashAnswers); one that holds an entry to keep is
// walked entry by entry, as the permanent delete walks it.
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
#include <functional>
#include <unordered_map>
#include <vector>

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

// The read-only answers of a trash delete, settled before a folder goes whole.
// A folder taken whole takes what it holds without a look at each entry, so
// before one goes its tree is looked at once (each entry's kind and mode, as
// the folder size reads them), and each read-only entry in it is asked about
// then, a folder before its contents, the way the walk would ask. A folder
// holding nothing to keep then goes whole; one that holds an entry to keep,
// or a folder that could not be listed (what it holds is not known), is
// walked, and each entry asked about here takes its answer from here without
// a second question. Where the answer is to delete anyway (yes to all with
// 強制削除) nothing can be kept, so the look stops, or is never made. Costs
// one look per entry below a folder where the answer could matter; memory
// per folder and per read-only entry asked about. Entries are known as looked
// at (device, inode, status change time): one changed since is asked again.
class TrashAnswers {
public:
    // Whether the folder must be walked rather than go whole: looks at its
    // tree first where nothing here tells (thread's stop and the question's
    // cancel throw "以降全て中止"). A folder whose look failed, or that is no
    // longer the one the look saw, is walked.
    bool MustEnter(TFileDelete& thread, const platform::FindData& find, const QString& path);
    // Runs step with the read-only choice and answer for find: the one given
    // here where it was asked about, else the operation's.
    bool WithAnswer(TFileDelete& thread, const platform::FindData& find,
                    const std::function<bool(int& confrictMode, int& lastAnswer)>& step) const;

    struct Key {
        dev_t Device;
        ino_t Inode;
        timespec StatusChanged;
        bool operator==(const Key& o) const
        {
            return Device == o.Device && Inode == o.Inode && StatusChanged.tv_sec == o.StatusChanged.tv_sec
                   && StatusChanged.tv_nsec == o.StatusChanged.tv_nsec;
        }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    struct Verdict {
        signed char Answer = -1; // asked about: 1 delete, 0 keep
        bool Looked = false;     // a folder whose look settled how it goes
        bool HoldsKept = false;  // ... walked: something in it stays, or is unknown
    };
    static Key KeyOf(const platform::FindData& find);
    std::unordered_map<Key, Verdict, KeyHash> Verdicts;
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
    TrashAnswers Answers;
};
