#pragma once
// TFtpUpload: copies local files and folder trees to remote paths
// ("FtpUpload"), each source to its own destination. TDirFtpUpload is its
// pair walk: name filters, remote folders (MKD), one upload per file.
//
// - A file is stored under a hidden temporary name in the target folder and
//   renamed onto its name once complete, so a cancel or a failure never
//   leaves part of a file under the remote name (the temporary file is
//   deleted again where the connection allows). Where the server renames
//   onto no existing file, an old file the conflict rules chose to replace
//   is renamed aside first and deleted only once the new one has its name;
//   a failure puts it back (FtpPutInPlace.h). A name found free whose
//   rename is refused because a file stands there now was stored meanwhile
//   by another client: the conflict rules decide again, and "do nothing"
//   keeps that file.
// - A file that replaces another by the rename would take the mode the
//   server gives a new file (vsftpd as shipped: 0600): the hidden file takes
//   the old one's first (SITE CHMOD), as that file has it right before the
//   rename (MLST's UNIX.mode, else the line STAT gives of it:
//   FtpRemoteLookup::ModeNow; another client may have changed it since the
//   folder's listing; in a large folder of a server without MLST, where
//   that look costs a listing, the listing's, and the line says so), less
//   setuid and setgid, which new contents never take: the line names those
//   the old file had (platform::ModeForNewContents). Where the mode is not known (a name the
//   server withholds, a server that shows it neither way) or the server
//   does not take the CHMOD, the file is still replaced, as the user chose,
//   and its item line says its mode was not kept; a server whose listing
//   shows no modes at all (DOS style) has none to keep. A store straight
//   onto the old file keeps it anyway.
// - Where the server will not take the file that way (the hidden name, or
//   the rename onto a name found free, is refused), a new name is stored
//   straight onto its name, and so is every later new name of the walk:
//   one that breaks off is deleted again. A rename refused over a file that
//   stands there (another user's, in a folder with the sticky bit) speaks
//   of that file alone. Where the hidden name was refused, the walk goes
//   that way only once the plain name went through: a plain store refused
//   too is the folder's refusal, not the name's. Right before each straight
//   store the name is looked at again, as before a rename
//   (FtpPutInPlace::LookAgain): one another client stored meanwhile, or
//   changed after the rules judged it, goes through the conflict rules. A
//   replacement tries the hidden name first, whatever happened to other
//   files; it is stored straight onto the old file only once the user
//   agreed (AskFtpStoreInPlace), after which what the rules judged is
//   looked at again, and then keeps what arrived. (After yes to all, a server that keeps the hidden copies
//   it refuses to rename is not given another one.)
// - A rename the server answers with a refusal is looked at again: where
//   the files are afterwards decides whether it happened. Every hidden or
//   cut-off file that an upload leaves on the server is named in its log
//   line, success or failure; whether a file is left is asked with SIZE,
//   else the folder's listing. A hidden file that a stop or a broken
//   session leaves is deleted over a new session where the old one is gone,
//   and named only when that fails too.
// - Whether the remote file exists: the folder's listing, taken once per
//   folder and job and kept in step with what the job stores there, shows
//   it or vouches for its absence; where it cannot (a dot-name it leaves
//   out, a folder it refuses, a name it holds in another form), the name
//   itself is asked (SIZE, MDTM, MLST or CWD), and it is free only where an
//   answer vouches for that (FtpRemoteLookup.h): a server that refuses SIZE,
//   answers 550 where it means "not allowed" (ProFTPD's upload-only
//   folders), or a listing that leaves dot-names out, never has a file
//   overwritten unasked. What a file costs does not grow with its folder. An
//   existing file goes through the conflict rules with its size and MDTM
//   time (unknown when MDTM fails); a renamed destination is looked at again.
//   A name found free is looked at once more just before the rename that
//   gives the file its name, by the name alone where its answer vouches
//   (FtpRemoteLookup::FileNow): one another client stored meanwhile goes
//   through the conflict rules then (FTP has no rename that refuses an
//   existing name, so this narrows the window to a round trip). So is a
//   file the rules chose to replace where their choice rests on it
//   (「新しければ上書き」, or the user's answer to the question that showed
//   it): another client's file stored there during the transfer or the
//   question goes back to the rules ("コピー先が変更されました...",
//   FtpUntoldName::StillAsJudged), which ask again where they asked. From the
//   first look at a name to the rename that gives the file that name, the
//   name is held (FtpNameLock.h): another job of this program that stores
//   the same name (an upload, a move within the server, a rename) waits,
//   then finds this one's file.
// - A folder MKD cannot make is entered only where it may be there: where a
//   file holds its name nothing inside is tried; where nothing shows it
//   (a drop box that takes only STOR), every name inside is unknown (asked
//   with SIZE alone), and absent where the server vouches that nothing
//   stands at the folder's path (no conflict question about a folder just
//   shown missing). A refused store there (the hidden name, then the plain
//   one, with the question that applies) fails the item with the folder's
//   reason and the server's reply: the folder is most likely not there,
//   and nothing more is tried in it or below it; each later file and
//   folder there fails its item as where the folder could not be made, and
//   so does each file kept there unstored (「なにもしない」): nothing inside
//   can be told of.
// - A folder another job of this program moves away meanwhile (a move
//   within the server, a rename: FtpOwnRenames.h) takes nothing more: the
//   hidden file on its way is named where it went, the folder's other files
//   and folders fail their items saying so, nothing is made again at the
//   old place, and the walk's other folders keep the hidden-name route.
//   A folder another program moves away (or removes) meanwhile takes the
//   hidden file with it, to where this program cannot tell: the item fails
//   saying so and names the hidden file as it was stored, and nothing more
//   is stored in that folder.
// - A file that cannot be sent fails its item and the walk goes on: a name
//   the site's encoding cannot carry (or holding a line break), and a local
//   entry that is no regular file (FIFO, socket, device, also through a
//   link: "特殊ファイル(FIFO・ソケット・デバイス)はコピーしません"), a link
//   below the selection (never followed), one that changed between its look
//   and its open, or one that cannot be opened, or one another program
//   removed since the walk listed or chose it ("一覧の後になくなりました", or
//   a failed "List" item for a folder gone before its listing). The
//   operation then fails at its end. Every local file is read through the
//   walk's held folder (TDirSearchWinToFtp::SendLocal).
// - A local folder below the selection that cannot be listed is passed
//   over; the operation fails at its end, after the rest has been copied.
// At its end the worker posts the refresh of the other pane (2).
#include "commands/NameFilter.h"
#include "foundation/OperationOptions.h"
#include "ftp/DirSearchFtpPair.h"
#include "ftp/FtpMakeDir.h"
#include "ftp/FtpNameLock.h"
#include "ftp/FtpPutInPlace.h"
#include "ftp/FtpRemoteLookup.h"
#include "ftp/FtpThread.h"
#include "ftp/FtpUntoldName.h"

#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>

class TFtpUpload : public TFtpThread {
public:
    // Null criteria or options stand for the defaults. lastAnswer is the
    // first remembered answer (14: apply ConfrictMode without asking).
    TFtpUpload(TFtpEx* connection, const QStringList& sources, const QStringList& dests,
               const FindCriteria* criteria, const CopyOptions* options, int lastAnswer,
               const OperationContext& context);
    ~TFtpUpload() override;

    const QStringList Sources; // full local paths, all in one folder
    const QStringList Dests;   // the full remote path each source is to have
    int LastAnswer;            // worker thread only
    std::int64_t TransferTotal = 0;
    // Counts the transfers the server began (worker thread only).
    std::int64_t TransfersBegun = 0;
    const FindCriteria Criteria;
    CopyOptions Options;

    // Whether a file may be stored straight onto the existing path (worker
    // thread): mr::Yes, mr::No, mr::YesToAll or mr::Cancel.
    int AskStoreInPlace(const QString& path);

protected:
    void Execute() override;
    void FtpWorkBegin(TWorkMode mode, std::int64_t max) override;
    void FtpWork(TWorkMode mode, std::int64_t count) override;
    void FtpWorkEnd(TWorkMode mode) override;

private:
    void Report(std::int64_t total, std::int64_t done);
};

class TDirFtpUpload : public TDirSearchWinToFtp {
public:
    // Counts the walk as one unit of progress and writes the filter and
    // option line. Throws the regular expression library's error.
    TDirFtpUpload(TFtpUpload* thread, TFtpEx* connection);
    ~TDirFtpUpload() override;

protected:
    // For a walk built on this one: optionText is the option half of the
    // filter and option line.
    TDirFtpUpload(TFtpUpload* thread, TFtpEx* connection, const QString& optionText);

    void OnFile(const platform::FindData& find, QString& source, QString& destination) override;
    bool OnEnterDir(const platform::FindData& find, QString& source, QString& destination) override;
    void OnLeaveDir(const platform::FindData& find, QString& source) override;

    // One file that passed the filters: the missing folders (NoMakeEmptyDir),
    // its item line, the conflict rule and the store. False when the file
    // was not stored (the rule left it, or the item failed on its own: a
    // name that cannot be sent, a local file that cannot be read or is
    // gone); throws what ends the walk.
    bool UploadFile(const platform::FindData& find, const QString& source, QString& destination);
    // The folder source, which the walk goes into, at destination: made
    // unless NoMakeEmptyDir, counted. False where nothing inside can be
    // stored (a file holds the name).
    bool EnterFolder(const QString& source, const QString& destination);
    // Lists folder as the base does. Where that fails, whether the walk
    // passes the folder over or ends there, the remote folder this walk
    // made for it and left empty is taken away again (TakeBackRemoteFolder,
    // the name held): an empty folder would read as its copy.
    void FindFirstInDir(const QString& folder, TSearchRecWin& rec) override;
    // A file of this upload stands complete at path (its hidden name, or
    // its own name when stored straight), just stored: a move takes here
    // what is to prove it. The last call of a file is the one that holds.
    virtual void OnStored(const QString& /*path*/) {}
    // Holds path in Held for the file in hand (its destination, from the
    // look at it on), waiting while another job holds it.
    virtual void HoldName(const QString& path);

    TFtpUpload* const Thread;
    const NameFilter Filters;
    FtpRemoteLookup Remote;
    // The destination of the file in hand, from UploadFile's first look on;
    // OnFile lets go once the file is dealt with.
    FtpNameLock Held;
    FtpPutInPlace Placer;

private:
    using Notes = FtpStoreNotes;

    // Decides again about a destination found taken just before the rename
    // that was to give a new file its name: true to go ahead (destination
    // may be renamed; the replacing flag of the store says what its look
    // found there), false to keep the server's file (the item's log line
    // says why).
    using DecideAgain = FtpPutInPlace::DecideAgain;
    enum class ViaTemp { Stored, NotTaken, Kept, Moved };

    // Stores source (size bytes) at destination (replacing: a file is, or
    // may be, there, and the conflict rules chose to replace it; else
    // decideAgain is asked should one appear, and sets replacing anew).
    // False when the file was not stored (the user kept the server's file,
    // or its folder took no store; logged as failed); reply is then empty,
    // else the store's reply with the notes. Throws the server's reply,
    // with the notes.
    bool Store(const QString& source, QString& destination, std::int64_t size, bool& replacing,
               const DecideAgain& decideAgain, QString& reply);
    // Stores source under a hidden name and renames it onto destination
    // (FtpPutInPlace); reply is the store's. NotTaken where the server will
    // not, with the hidden file gone or in notes and the old file where it
    // was (the caller begins no other store after a stop); Kept where
    // decideAgain kept a file that appeared meanwhile (the hidden one gone
    // or in notes); Moved where another job of this program moved the
    // folder (or the hidden file) away meanwhile, or another program moved
    // or removed the folder: reply says so, and notes name the hidden file
    // where it is now (or as it was stored, where that is not known);
    // throws what broke off, with notes naming what stays. A store whose
    // session the server ended before its reply came goes again under a
    // fresh hidden name, once (again), the first one taken away or named.
    ViaTemp StoreViaTemp(const QString& source, QString& destination, std::int64_t size, bool& replacing,
                         const DecideAgain& decideAgain, Notes& notes, QString& reply, bool again = true);
    // Deletes a file this upload put on the server; false when it may still
    // be there. Where the session is gone (a stop or a failure dropped it
    // out of step), a short session of its own does it. Never throws (it
    // runs while another failure may pass on): a stop it meets is the
    // caller's to check.
    bool RemoveOwnFile(const QString& path);
    // That session, log-in and all: over within the stop's grace after a
    // stop, else within the read time-out.
    bool RemoveOwnFileAnew(const QString& path);

    // Where another job of this program has moved folder, or a folder
    // above it, since the walk went into it (FtpOwnRenames); empty where
    // none has.
    QString MovedAway(const QString& folder) const;
    // Why nothing more is stored at path, whose folder from was moved to
    // to by another job of this program.
    static QString MovedReason(const QString& from, const QString& to);
    // Why nothing is made or stored at destination: it lies in a folder
    // closed to the walk (closedFolders_), or its folder has been moved
    // away (MovedAway), saying where it went. Empty where neither holds.
    QString WhyNotThere(const QString& destination) const;
    // Where WhyNotThere gives a reason, an item of kind for name fails with
    // it; true then.
    bool Declines(const QString& kind, const QString& name, const QString& destination);
    // A store into destination, whose folder nothing showed there, was
    // refused: that file's item fails with the folder's reason and the
    // reply (why), and nothing more is tried in the folder.
    void FolderTakesNoStore(const QString& destination, const QString& why);
    // Whether destination's folder, once there, is gone now (another
    // program moved or removed it: FtpRemoteLookup::FolderGone): reply then
    // says so, and nothing more is tried in the folder.
    bool FolderWentAway(const QString& destination, QString& reply);
    // Gives the hidden file temp the mode the file at destination, which it
    // is to replace, shows now (FtpRemoteLookup::ModeNow), by SITE CHMOD; where
    // that cannot be done, notes say why (where nothing told whether a
    // file stands there, that too). Transport failures and the stop pass
    // on.
    void KeepMode(const QString& temp, const QString& destination, Notes& notes);

    // The server refused a hidden name or a rename onto a name found free:
    // the walk's later new names are stored straight.
    bool newNamesDirect_ = false;
    // Folders nothing more is tried in, nor below them, each with the
    // reason every later item there fails with, without a command sent:
    // those whose MKD was refused, that nothing showed there, and whose
    // first store was refused too (most likely not there: the "FtpMakeDir"
    // line and the first file's say why), and those another program moved
    // or removed meanwhile, and those whose name the server refuses.
    std::map<QString, QString> closedFolders_;
    // What the file in hand's conflict rules met at its destination.
    FtpUntoldName untold_;
    // The folder EnterFolder took last, till its listing: the local one and
    // the remote one made for it.
    QString enteredSource_;
    QString enteredDestination_;
    // When the walk went into each destination folder (FtpOwnRenames::Now),
    // and when it began, for the folders it did not go into.
    std::map<QString, std::uint64_t> entered_;
    const std::uint64_t started_;
    // The user agreed to every later straight store onto an old file.
    bool inPlaceForAll_ = false;
    // A hidden file stayed that could not be deleted: once the user agreed
    // to straight stores for all, trying a hidden name again would only
    // leave another copy.
    bool keepsHidden_ = false;
};
