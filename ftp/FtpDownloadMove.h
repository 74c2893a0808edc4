#pragma once
// TFtpDownloadMove: moves remote files and folder trees to local paths
// ("FtpDownloadMove"). It downloads as TFtpDownload does and then takes the
// remote entry away: a file with DELE right after its own download, a folder
// with RMD once its contents are dealt with. TDirFtpDownloadMove is its
// walk.
//
// - A remote file is deleted only when its download succeeded and the
//   server's file proves to be the one copied (FtpMoveProof.h): its size
//   (SIZE after the transfer, else the listing's) is what the bytes on the
//   wire give in the form the server keeps (an ASCII transfer's line ends
//   counted), and, where the server answers MDTM, its time is the one taken
//   before the transfer. Otherwise the remote file stays: its item fails
//   with the reason, its folder stays, and the walk goes on. The delete's
//   log line says what was compared.
// - The file's name is held (FtpNameLock.h) from that look before the
//   transfer through the DELE: another job of this program that stores the
//   name (a move within the server, an upload, a rename) waits until the
//   file is taken away, or is waited for and then downloaded, so the DELE
//   never takes away a file it did not download.
// - Entries the name filters leave behind stay on the server, and so does
//   every folder that holds one (kept folders), and a folder that cannot
//   be listed or that the walk does not enter, and a link to a folder (its
//   item fails, nothing is sent for it), with every folder above them; a
//   folder whose RMD is refused (it holds what its listing did not show)
//   fails alone and keeps the folders above it; NoMoveEmptyDir keeps every
//   source folder. With filters, local folders are made only on the way to
//   a file that is moved.
// - A folder is left with a change into its parent before its RMD, so no
//   server is asked to remove the folder it stands in.
// - What the program declines fails its item alone, keeps its folder and
//   lets the walk go on (KeptFolders::Done): a name that may not become a
//   local path, an entry whose listed name is not its own alone
//   (ftpsearch::CheckListedName), neither downloaded nor deleted nor
//   entered, a link to a folder, and a copy the proof above does not take.
// At its end the worker posts the refresh of both panes (3).
#include "commands/KeptFolders.h"
#include "ftp/FtpDownload.h"
#include "ftp/FtpNameLock.h"

class TFtpDownloadMove : public TFtpDownload {
public:
    // Null criteria or options stand for the defaults. lastAnswer is the
    // first remembered conflict answer (14: apply ConfrictMode without
    // asking).
    TFtpDownloadMove(TFtpEx* connection, const QStringList& sources, const QStringList& dests,
                     const FindCriteria* criteria, const MoveOptions* options, int lastAnswer,
                     const OperationContext& context);
    ~TFtpDownloadMove() override;

    // As given; the conflict choice the run remembers is Options.ConfrictMode.
    const MoveOptions MoveOpts;

protected:
    void Execute() override;
};

class TDirFtpDownloadMove : public TDirFtpDownload {
public:
    // Lists folder (the sources' folder). Throws the connection's errors and
    // the regular expression library's.
    TDirFtpDownloadMove(TFtpDownloadMove* thread, TFtpEx* connection, const QString& folder);

protected:
    void OnFile(const FtpWalkEntry& find, QString& source, QString& destination) override;
    bool OnEnterDir(const FtpWalkEntry& find, QString& source, QString& destination) override;
    void OnLeaveDir(const FtpWalkEntry& find, QString& source) override;
    // A folder that could not be listed stays, and so do its parents.
    void OnPassedOver(const QString& folder, const std::exception&) override { Kept.MarkParentOf(folder); }

    void OnTransferBegins(const QString& source) override;

private:
    // Throws, with the remote file in place, unless the download is proven
    // whole; logs what was compared.
    void CheckDownloaded(const FtpListItem& find, const QString& source, const QString& destination);

    TFtpDownloadMove* const Mover;
    KeptFolders Kept;
    QString timeTaken_; // MDTM of the file in transfer before it began; empty: none
    // The file in hand, from its look before the transfer through its DELE.
    FtpNameLock Held;
};
