#pragma once
// TFtpMove: moves remote files and folder trees to other folders of the same
// server over one connection ("FtpMove"), by renames (RNFR/RNTO) only: no
// data travels. TDirFtpMove is its walk, on TDirSearchFtpToFtp.
//
// - Without filters a folder goes in one rename ("FtpMoveDir"). Where that
//   is refused (a folder of that name is there), or with filters, or with
//   NoMoveEmptyDir (the source folders are to stay), the folder is made at
//   the destination ("FtpMakeDir") and walked: its files move one by one
//   ("FtpMoveFile") and the emptied source folder is removed
//   ("FtpRemoveDir") unless something was left in it, or a folder in it
//   could not be listed; a refused RMD (the folder holds what its listing
//   did not show) fails that folder alone and the walk goes on. A folder a
//   file holds the name of at the destination is not walked: it stays, with
//   all it holds.
// - A file whose name is taken at the destination goes through the conflict
//   rules with both files' sizes and times; a renamed destination is looked
//   at again. Whether a name is taken is told as for an upload: the
//   destination folder's listing, taken once per job, vouches for a name it
//   would show (else the name's own questions: FtpRemoteLookup::FindForFile),
//   and a name found free is asked about alone once more right before its
//   rename (FtpRemoteLookup::FileNow, tested against the file this move put
//   there last), so a rename never replaces a file unasked and a file costs
//   a probe and the rename, never a CWD of its own. A file the user chose
//   in the question to replace is judged again once answered (the question
//   may wait long: FtpUntoldName::StillAsJudged). A file kept where nothing
//   told whether one stands at its name fails its item saying so
//   (FtpUntoldName.h), not read as "already there". Each file
//   and each folder moved whole holds its destination's name (FtpNameLock.h)
//   from its look through its rename, so another job of this program that
//   stores the same name waits and then finds it taken.
// - The rename goes through FtpPutInPlace.h: on a server that renames onto
//   no existing file, a file the conflict rules chose to replace steps aside
//   and is deleted once the moved one has its name; a name found free and
//   then refused because a file stands there now goes back to the conflict
//   rules. Any other refusal of a file's rename ends the move.
// - A folder goes in one rename only where its name is free at the
//   destination; where it is taken, or cannot be told, it is merged.
// - A folder is never moved into itself or below itself: such a pair is
//   refused ("再帰処理の依存関係です。") before anything moves. A destination
//   spelled otherwise than the source only where a server that folds names
//   ignores it ("/SEL/sub" for "/sel/sub": case, trailing blanks and dots,
//   composition) is refused too, unless the server keeps each part apart:
//   its folder lists the part as an entry of its own, or CWD into it fails.
// - An entry whose listed name is not its own alone
//   (ftpsearch::CheckListedName) is not moved or entered: its item fails,
//   its folder stays, and the walk goes on.
// At its end the worker posts the refresh of both panes (3).
#include "commands/KeptFolders.h"
#include "commands/NameFilter.h"
#include "foundation/OperationOptions.h"
#include "ftp/DirSearchFtpPair.h"
#include "ftp/FtpMakeDir.h"
#include "ftp/FtpNameLock.h"
#include "ftp/FtpPutInPlace.h"
#include "ftp/FtpRemoteLookup.h"
#include "ftp/FtpThread.h"

#include <QStringList>

// Remote sources, remote destinations on the same connection; the sources'
// folder is listed once, as for TDirSearchFtpToWin, and names stay as the
// server spells them.
class TDirSearchFtpToFtp : public TDirSearchFtpToWin {
public:
    // Lists folder at once; throws the connection's errors.
    TDirSearchFtpToFtp(TFileOperationThread& worker, TFtpEx* connection, const QString& folder);

    // True when destination is source itself or lies below it.
    static bool Inside(const QString& source, const QString& destination);

protected:
    bool CheckPair(const QString& source, const QString& destination) override
    {
        return !Inside(source, destination);
    }
    QString DestinationName(const QString& name) const override { return name; }
};

class TFtpMove : public TFtpThread {
public:
    // Null criteria or options stand for the defaults. lastAnswer is the
    // first remembered conflict answer (14: apply ConfrictMode without
    // asking).
    TFtpMove(TFtpEx* connection, const QStringList& sources, const QStringList& dests, const FindCriteria* criteria,
             const MoveOptions* options, int lastAnswer, const OperationContext& context);
    ~TFtpMove() override;

    const QStringList Sources; // full remote paths, all in one folder
    const QStringList Dests;   // the full remote path each source is to have
    int LastAnswer;            // worker thread only
    const FindCriteria Criteria;
    MoveOptions Options;

protected:
    void Execute() override;
};

class TDirFtpMove : public TDirSearchFtpToFtp {
public:
    // Lists folder (the sources' folder), counts the walk as one unit of
    // progress and writes the filter and option line. Throws the
    // connection's errors and the regular expression library's.
    TDirFtpMove(TFtpMove* thread, TFtpEx* connection, const QString& folder);
    ~TDirFtpMove() override;

protected:
    void OnFile(const FtpWalkEntry& find, QString& source, QString& destination) override;
    bool OnEnterDir(const FtpWalkEntry& find, QString& source, QString& destination) override;
    void OnLeaveDir(const FtpWalkEntry& find, QString& source) override;
    // A folder that could not be listed stays, and so do its parents.
    void OnPassedOver(const QString& folder, const std::exception&) override { Kept.MarkParentOf(folder); }
    // Lists folder as the base does. Where the server refuses or cuts that
    // listing (or the walk will not go in), whether the walk passes the
    // folder over or ends there, the destination folder this walk made for
    // it and left empty is taken away again (TakeBackRemoteFolder, the name
    // held): an empty folder would read as its copy. Not after a stop or a
    // lost session.
    void FindFirstInDir(const QString& folder, TSearchRecFtp& rec) override;
    // As Inside, also as a server that folds names takes the destination.
    bool CheckPair(const QString& source, const QString& destination) override;

private:
    // The source file as the conflict rules see it.
    platform::FindData SourceFindData(const FtpListItem& find, const QString& source);

    TFtpMove* const Thread;
    const NameFilter Filters;
    KeptFolders Kept;
    FtpRemoteLookup Remote;
    // The destination in hand, from its look through its rename.
    FtpNameLock Held;
    FtpPutInPlace Placer;
    // The folder entered last by a made destination folder, till its
    // listing: the source and the destination.
    QString enteredSource_;
    QString enteredDestination_;
};
