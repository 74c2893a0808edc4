#pragma once
// The pair walkers between an FTP server and the local disk. Each walks a
// list of sources together with the full path every source is to have on
// the other side (TDirSearchPair); below a folder each entry keeps its name.
// A pair base only finds entries on the source side; what happens to them
// is the derived walker's business (OnFile, OnEnterDir, OnLeaveDir).
//
// TDirSearchFtpToWin: remote sources, local destinations. The sources'
//   folder is listed once, at construction, and every source must be an
//   entry of that listing ("ファイルが存在しません\r\n" + path otherwise;
//   where the server cut that listing short, one not in it fails alone in
//   the server's words).
//   The connection may stand in any folder it listed or looked into: every
//   step names its full path.
// TDirSearchWinToFtp (on TDirSearchWinToUnix): local sources, remote
//   destinations; nothing remote is listed.
//
// A folder that cannot be listed is passed over by the walk (its OnEnterDir
// has run, no OnLeaveDir follows; OnPassedOver is told), but its "List"
// item fails, and so does the operation (PassOverUnlistedFolder,
// commands/OperationEnd.h), so the operation reports it instead of taking
// it for an empty folder, and the walk goes on with the rest. A remote
// folder, a selected one too, is passed over so only where the server
// refused it (said it could not read it too), cut its listing short, or
// its name cannot be sent, or where the walk does not enter it
// (ftpsearch::PassesOver, ftpsearch::WalkPath); a stop, a broken connection
// or a local error ends the walk with its own error. Entry
// names are as the source side gives them: a walker that builds a local path
// from a remote name checks that it is a plain name first.
#include "commands/DirSearchPair.h"
#include "commands/FileOperationThread.h"
#include "ftp/DirSearchFtp.h"

#include <exception>

class TFtpEx;
class TLog1;

class TDirSearchFtpToWin : public TDirSearchPair<TSearchRecFtp, FtpWalkEntry> {
public:
    // Lists folder at once, and every folder after it, as links says;
    // what it passes over fails on worker's log and result. Throws the
    // connection's errors.
    TDirSearchFtpToWin(TFileOperationThread& worker, TFtpEx* connection, const QString& folder,
                       FtpFolderLinks links = FtpFolderLinks::AsListed);

protected:
    // A remote source never holds a local destination.
    bool CheckPair(const QString&, const QString&) override { return true; }
    void FindFirst(const QString& path, TSearchRecFtp& rec) override;
    void FindFirstInDir(const QString& folder, TSearchRecFtp& rec) override;
    bool FindNext(TSearchRecFtp& rec) override;
    void FindClose(TSearchRecFtp& rec) override;
    bool EndsWalk(const std::exception& error) const override;
    bool PassesOverListedFolder(const std::exception& error) const override
    {
        return ftpsearch::PassesOver(error, *Connection);
    }
    // A selected path the walk declines as written fails alone, and the
    // walk goes on.
    bool OnUnlisted(const QString& path, const std::exception& error) override;
    // A folder below the selection passed over for why, or a selected one
    // the walk does not enter: a walk that takes away what it walked keeps it.
    virtual void OnPassedOver(const QString& /*folder*/, const std::exception& /*why*/) {}

    const QString Folder;
    TSearchRecFtp Listing; // the sources' folder, kept for the whole walk
    TLog1* Log; // the worker's
    TFtpEx* Connection;
    const FtpFolderLinks Links;

private:
    TFileOperationThread& worker_;
    ftpsearch::WalkPath path_;
    ftpsearch::SelectedEntries selected_;
};

// Local sources, "/"-separated remote destinations. The local folders are
// held as in every local walk: a file is read, and removed, through Here()
// by its name.
class TDirSearchWinToUnix : public TDirSearchFromLocal {
public:
    // A folder below the selection that cannot be listed fails its item and
    // the operation (FindFirstInDir) and the walk goes on. A source another
    // program removes meanwhile fails alone, named (NameGone): a listed one
    // or a listed folder gone before its listing through OnUnlisted, one
    // gone before its look-up in the hooks (FindData::Gone).
    TDirSearchWinToUnix() : TDirSearchFromLocal(u'/')
    {
        PassOverUnlisted = true;
        NameGone = true;
    }

protected:
    // A local source never holds a remote destination.
    bool CheckPair(const QString&, const QString&) override { return true; }
    // The listed folder's own listing ends the walk.
    void FindFirstInDir(const QString& folder, TSearchRecWin& rec) override;
    // A folder below the selection passed over for why (it could not be
    // listed): a walk that takes away what it walked keeps it.
    virtual void OnPassedOver(const QString& /*folder*/, const std::exception& /*why*/) {}
    // A listed source gone, or a folder whose listing failed where
    // FindFirstInDir did not pass it over: its "List" item fails, and the
    // operation; true, the walk goes on (OnLeaveDir follows for a folder).
    bool OnUnlisted(const QString& source, const std::exception& error) override;

    // Whose item and result a failed listing fails; set by the derived walker.
    TFileOperationThread* Worker = nullptr;
};

class TDirSearchWinToFtp : public TDirSearchWinToUnix {
public:
    TDirSearchWinToFtp(TFileOperationThread& worker, TFtpEx* connection)
        : Log(worker.Log.get()), Connection(connection)
    {
        Worker = &worker;
    }

protected:
    // Stores the local file source (an entry the walk gave a hook) at remote
    // (TFtpEx::PutEx), read through the one regular-file open
    // (platform::OpenRegularFileAt): looked at through Here() by its name
    // first, opened only as a regular file and only as the entry looked at
    // (a link below the selection is not followed: "…シンボリックリンクは
    // 送りません"; a listed path that is a link is the file it leads to, since
    // the user picked it). Sent then says what was sent. Throws what the open
    // or the store throws: OsError, FolderLinkError for a listed link to a
    // folder, SpecialFileError for a FIFO, socket or device,
    // ChangedEntryError for a name that held another file at every look,
    // GoneEntryError for one no longer in the folder held.
    void SendLocal(const QString& source, const QString& remote);

    TLog1* Log;
    TFtpEx* Connection;
    // What SendLocal sent last; nothing (Entry.Inode 0, never matched) until
    // a send ends.
    struct SentFile {
        enum Change { Unchanged, Changed };
        // The entry the name held, as opened (a followed link: the link
        // itself): a walk that removes what it sent removes it only while
        // the name still holds it unchanged.
        platform::LookedEntry Entry;
        // The file whose bytes went, as opened (a followed link: the file it
        // leads to), and whether it was still so, size and time of its last
        // data change, when the send ended (Changed also where that could
        // not be told).
        platform::LookedEntry File;
        Change WhileSent = Changed;
    };
    SentFile Sent;
};
