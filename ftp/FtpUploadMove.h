#pragma once
// TFtpUploadMove: moves local files and folder trees to remote paths. It
// uploads as TFtpUpload does (and is named "FtpUpload" like it), then
// deletes the local entry for good: a file right after its own upload
// ("DelFile"), a folder once its contents are dealt with ("DelDir").
// TDirFtpUploadMove is its walk.
//
// - A local file is deleted only when its upload succeeded, the file read
//   did not change while it went (size and time of its last data change at
//   the end of the send as at its open), and the server's file proves to be
//   the one stored (FtpMoveProof.h): its size (SIZE, else the folder's
//   listing) matches the size of the file read, allowing for the line ends
//   an ASCII transfer converted, and, where the server answers MDTM, its
//   time is the one the file had once stored, the size being what the
//   bytes on the wire give in the form the server keeps. Otherwise the
//   local file stays: its item fails with the reason, its folder stays, and
//   the walk goes on, as for every entry the program declines. The delete's
//   log line says what was compared. It is removed through the walk's held folder, and only while
//   the name still holds the entry sent (device, inode, size and time as at
//   its open; TDirSearchWinToFtp::Sent), as a folder only while it is the
//   one listed (ChangedEntryError). Nothing of the local side is looked up
//   by its path again: what was read and sent is what counts.
// - The proof costs a few questions of the file's own name where SIZE
//   answers for it. Where it does not, the folder's listing gives the size:
//   the files of a local folder wait for their proof until the walk leaves
//   that folder (or the walk ends, for the listed files), and are proven
//   together by one listing of each remote folder they went to, taken then,
//   so the proofs cost the folder's size once, not once per file. A file
//   stays where that listing was cut short without showing it. Each waiting
//   file keeps a copy of the walk's held folder, through which it is
//   removed.
// - The destination's name stays held (FtpNameLock.h) through the local
//   delete, so another job of this program storing the same name waits
//   until this file is moved, then finds it on the server; the names of the
//   files that wait for their proof stay held with them. The walk never
//   waits for a name while it holds those: where another job holds the name
//   in hand, the waiting files are proven first, then the walk waits.
// - A stop that arrives once a file is up keeps that file: it then exists
//   on both sides.
// - The conflict question and the read-only question each have their own
//   remembered answer: yes to all for conflicts never deletes a read-only
//   file unasked, and an answer about read-only files never settles a
//   conflict.
// - Read-only entries as in the local move: a folder without write
//   permission is asked about once, on the way in, before anything of it
//   goes (yes makes it writable, and it gets its mode back where it stays;
//   no keeps it whole, nothing of it is sent), and a read-only file the
//   answer keeps keeps its folder.
// - Entries the name filters leave behind stay, with every folder that
//   holds one, and so does a folder that cannot be listed; NoMoveEmptyDir
//   keeps every source folder. With filters, remote folders are made only
//   on the way to a file that is moved.
// At its end the worker posts the refresh of the other pane (2).
#include "commands/KeptFolders.h"
#include "commands/UnlockedFolders.h"
#include "ftp/FtpUpload.h"

#include <functional>
#include <memory>
#include <vector>

class TFtpUploadMove : public TFtpUpload {
public:
    // Null criteria or options stand for the defaults. lastAnswer is the
    // first remembered conflict answer (14: apply ConfrictMode without
    // asking); read-only files are asked about until the user answers yes
    // or no to all.
    TFtpUploadMove(TFtpEx* connection, const QStringList& sources, const QStringList& dests,
                   const FindCriteria* criteria, const MoveOptions* options, int lastAnswer,
                   const OperationContext& context);
    ~TFtpUploadMove() override;

    // As given; the conflict choice the run remembers is Options.ConfrictMode.
    const MoveOptions MoveOpts;
    // The read-only question's remembered choice and answer; worker thread
    // only.
    int ReadOnlyChoice = ConfrictDeleteNothing;
    int ReadOnlyAnswer = 0;

protected:
    void Execute() override;
};

class TDirFtpUploadMove : public TDirFtpUpload {
public:
    // Throws the regular expression library's error.
    TDirFtpUploadMove(TFtpUploadMove* thread, TFtpEx* connection);
    // After a walk that failed: the read-only folders it opened get their
    // modes back (UnlockedFolders::PutBackAll).
    void PutBackModes();

protected:
    void OnFile(const platform::FindData& find, QString& source, QString& destination) override;
    bool OnEnterDir(const platform::FindData& find, QString& source, QString& destination) override;
    void OnLeaveDir(const platform::FindData& find, QString& source) override;
    // A folder the walk cannot list is passed over: it, and so every folder
    // above it, stays.
    void OnPassedOver(const QString& folder, const std::exception&) override { Kept.MarkParentOf(folder); }
    // A listed source gone, or a folder whose listing broke off: it stays,
    // and so does every folder above it.
    bool OnUnlisted(const QString& source, const std::exception& error) override;

    // The files still waiting for their proof go first (OnLeaveDir's).
    void OnFinish() override;

    void OnStored(const QString& path) override;
    void HoldName(const QString& path) override;

private:
    // A file stored, as its proof and its local delete take it.
    struct StoredFile {
        platform::FindData Find;
        QString Source;
        QString Destination;
        SentFile Sent;
        FtpTransferBytes Bytes; // its transfer's
        QString TimeStored;     // the server's MDTM time once stored (empty: none)
    };
    // The stored files of one local folder whose proof waits for the
    // listing of the folders they went to, with their names held.
    struct Waiting {
        QString Folder;                          // the local folder's path
        std::unique_ptr<platform::OpenFolder> In; // the walk's held folder, copied; null: by paths
        std::vector<StoredFile> Files;
        std::vector<std::unique_ptr<FtpNameLock>> Names;
    };

    // Throws DeclinedError, with the local file in place, unless the upload
    // is proven whole by the server's size and time now (remoteSize -1:
    // unknown); logs what was compared.
    void CheckUploaded(const StoredFile& file, std::int64_t remoteSize, const QString& timeNow);
    // The local delete step ("DelFile" or "DelDir"): check (when given) on
    // its item line, then whether the name still holds the file sent
    // (sent) or the folder listed (find.Looked; ChangedEntryError
    // otherwise), then the read-only question, then the deletion, all
    // through in (Here() for a folder). False where the read-only question
    // kept the entry.
    bool DeleteLocal(const platform::FindData& find, const QString& path, bool folder,
                     const platform::OpenFolder* in, const platform::LookedEntry& sent = {},
                     const std::function<void()>& check = {});
    // The check of file's delete by the listing of its remote folder,
    // taken since the file was stored (FtpRemoteLookup::ListAnew).
    void CheckListed(const StoredFile& file);
    // Takes file, stored now, with the name held, to wait for its proof:
    // false where it cannot wait (the folder held cannot be copied), to be
    // proven now.
    bool Wait(StoredFile& file);
    // Proves the files that wait, from the innermost folder out, while
    // goes(folder) says that folder's go now (each its own line; a file not
    // proven stays, with its folder), and lets their names go. Stops are
    // heard between files.
    void ProveWaiting(const std::function<bool(const QString&)>& goes);

    TFtpUploadMove* const Mover;
    KeptFolders Kept;
    // Read-only folders opened on the way in: not asked about again, and
    // given their modes back where they stay.
    UnlockedFolders Unlocked;
    // The file just stored: its transfer's bytes and its MDTM time then
    // (empty: none).
    FtpTransferBytes sent_;
    QString timeStored_;
    // The file in hand, for its line again where waiting files were
    // proven meanwhile; empty between files.
    QString inHand_;
    std::vector<Waiting> waiting_; // outermost folder first
};
