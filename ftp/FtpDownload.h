#pragma once
// TFtpDownload: copies remote files and folder trees to local paths
// ("FtpDownload"), each source to its own destination. TDirFtpDownload is
// its pair walk: name filters, local folders, one download per file.
//
// - A remote name becomes part of a local path only when it is a plain name
//   (IsPlainName); any other entry is logged as a failure and left, so a
//   hostile listing cannot write outside the target.
// - The local folders are held (commands/HeldDestination.h): each is made
//   in its held parent, or opened there, never through a link swapped in
//   meanwhile, and every file is looked at, written and named through the
//   folder held. A folder that is not the one made or looked at fails its
//   item (its remote folder is not entered) and the rest goes on.
// - A file is written to a file of its own in its folder (no name, or a
//   hidden one) and named once complete (TFtpEx::GetEx), so a cancel or a
//   failure never leaves part of a file under the real name. Complete is
//   as many bytes as the server's SIZE just before (and its opening
//   reply) said, where the type keeps the size exact: a file another
//   client cut or wrote on meanwhile fails its item alone, unnamed, and
//   a move keeps it on the server.
// - An existing local file goes through the conflict rules with the remote
//   size (SIZE, else the listing's) and time (MDTM, else the listing's; an
//   unknown time stays unknown). A renamed destination is looked at again.
// - The complete file goes in place without replacing anything, unless the
//   rules chose to replace the local file, and then only while that file is
//   still the one they looked at (LookedEntry). A file another program (or
//   another download) put there meanwhile, or changed, goes back to the
//   rules; the transferred file waits for their answer, and the item line
//   says why it was asked again.
// - A link to a folder is neither entered nor sent RETR: its item fails
//   with the reason and the rest goes on (a link to a file brings the file).
//   So does a name that may not become a local path: what the program
//   declines fails alone (RunStep).
// - A local folder is made once the walk asks for the remote folder's
//   listing: a folder the walk declines to go into (a link back up,
//   ftpsearch::WalkPath) leaves no empty copy.
// - A folder below the selection that cannot be listed, or that the walk
//   does not enter (ftpsearch::WalkPath), makes the operation fail, after
//   the rest has been copied.
// At its end the worker posts the refresh of the other pane (2).
#include "commands/HeldDestination.h"
#include "commands/NameFilter.h"
#include "foundation/OperationOptions.h"
#include "ftp/DirSearchFtpPair.h"
#include "ftp/FtpThread.h"
#include "platform/MadeFile.h"

#include <QStringList>
#include <cstdint>

class TFtpDownload : public TFtpThread {
public:
    // Null criteria or options stand for the defaults. lastAnswer is the
    // first remembered answer (14: apply ConfrictMode without asking).
    TFtpDownload(TFtpEx* connection, const QStringList& sources, const QStringList& dests,
                 const FindCriteria* criteria, const CopyOptions* options, int lastAnswer,
                 const OperationContext& context);
    ~TFtpDownload() override;

    const QStringList Sources; // full remote paths, all in one folder
    const QStringList Dests;   // the full local path each source is to have
    // The remembered answer and choice; worker thread only.
    int LastAnswer;
    std::int64_t RemoteSize = 0;    // the file in transfer, 0 between files
    std::int64_t TransferTotal = 0; // as reported to the progress routine
    const FindCriteria Criteria;
    CopyOptions Options;

protected:
    // For a worker built on this one, under its own operation name.
    TFtpDownload(TFtpEx* connection, const QString& operationName, const QStringList& sources,
                 const QStringList& dests, const FindCriteria* criteria, const CopyOptions* options, int lastAnswer,
                 const OperationContext& context);

    void Execute() override;
    void FtpWorkBegin(TWorkMode mode, std::int64_t max) override;
    void FtpWork(TWorkMode mode, std::int64_t count) override;
    void FtpWorkEnd(TWorkMode mode) override;

private:
    void Report(std::int64_t total, std::int64_t done);
};

class TDirFtpDownload : public TDirSearchFtpToWin {
public:
    // Lists folder (the sources' folder), counts the walk as one unit of
    // progress and writes the filter and option line. Throws the
    // connection's errors and the regular expression library's.
    TDirFtpDownload(TFtpDownload* thread, TFtpEx* connection, const QString& folder);
    ~TDirFtpDownload() override;

protected:
    // For a walk built on this one: optionText is the option half of the
    // filter and option line; links, how the walk tells links (one that
    // takes away what it walks never enters one).
    TDirFtpDownload(TFtpDownload* thread, TFtpEx* connection, const QString& folder, const QString& optionText,
                    FtpFolderLinks links);

    void OnFile(const FtpWalkEntry& find, QString& source, QString& destination) override;
    bool OnEnterDir(const FtpWalkEntry& find, QString& source, QString& destination) override;
    void OnLeaveDir(const FtpWalkEntry& find, QString& source) override;
    // Lists folder as the base does. Where that fails, whether the walk
    // passes the folder over or ends there, its local folder is left, and
    // taken away again where this walk made it and it is still that folder
    // and empty: no empty folder stands for a copy that never came.
    void FindFirstInDir(const QString& folder, TSearchRecFtp& rec) override;

    // One file that passed the filters: the missing folders (NoMakeEmptyDir),
    // its item line, the conflict rule and the download. False when the rule
    // left the file where it is, or its name cannot be sent (the item
    // failed); throws DeclinedError for a link to a folder (its item begun),
    // and what the download throws.
    bool DownloadFile(const FtpWalkEntry& find, const QString& source, QString& destination);
    // Just before a file's transfer, once the conflict rules let it go: a
    // move takes here what is to prove the copy.
    virtual void OnTransferBegins(const QString& /*source*/) {}
    // A folder the walk goes into: made unless NoMakeEmptyDir, counted.
    // False when it was declined (its item failed): not to be entered.
    bool EnterFolder(const QString& destination);
    // A name that may not become a local path: begins the item (action,
    // name) and throws DeclinedError, for a step that fails it alone.
    void CheckPlainName(const QString& action, const QString& name);

    TFtpDownload* const Thread;
    const NameFilter Filters;
    // The local folders, held.
    HeldDestination Dest;
    // The file the last download put in place, as it was then (size
    // included): what a move proves against.
    platform::FileIdentity Placed;

private:
    // DownloadFile after its item line.
    bool DownloadNamedFile(const FtpListItem& find, const QString& source, QString& destination);
    // The walk's step that makes (or opens) the local folder path.
    HeldDestination::MakeFolder MakeLocalDir(const QString& path);
    // Makes by its path the folder a listed entry goes into, chosen, when
    // it is not there (NoMakeEmptyDir), for the entry at source and
    // destination below it.
    void MakeChosenFolder(const QString& chosen, const QString& source, const QString& destination);
};
