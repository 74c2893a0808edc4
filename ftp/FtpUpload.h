#pragma once
// TFtpUpload: copies local files and folder trees to remote paths
// ("FtpUpload"), each source to its own destination. TDirFtpUpload is its
// pair walk: name filters, remote folders (MKD), one upload per file.
//
// - A file is stored under a hidden temporary name in the target folder and
//   renamed onto its name once complete, so a cancel or a failure never
//   leaves part of a file under the remote name (the temporary file is
//   deleted again where the connection allows). Where the server renames
//   onto no existing file, the old file is renamed aside first and deleted
//   only once the new one has its name. Where the server does not rename
//   at all, that file and the rest of the walk are stored straight onto
//   their names: a new file that breaks off is deleted again, a replaced
//   one keeps what arrived. A hidden file the server keeps is named in the
//   log.
// - Whether the remote file exists is asked with SIZE; where SIZE gives no
//   answer, the folder's listing decides (listed once per folder), so a
//   server that refuses SIZE never has a file overwritten unasked. An
//   existing file goes through the conflict rules with its size and MDTM
//   time (unknown when MDTM fails); a renamed destination is looked at again.
// - A local folder below the selection that cannot be listed makes the
//   operation fail, after the rest has been copied.
// At its end the worker posts the refresh of the other pane (2).
#include "commands/NameFilter.h"
#include "foundation/OperationOptions.h"
#include "ftp/DirSearchFtpPair.h"
#include "ftp/FtpRemoteLookup.h"
#include "ftp/FtpThread.h"

#include <QStringList>
#include <cstdint>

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
    // its item line, the conflict rule and the store. False when the rule
    // left the file where it is; throws what the store throws.
    bool UploadFile(const platform::FindData& find, const QString& source, QString& destination);
    // A folder the walk goes into: made unless NoMakeEmptyDir, counted.
    void EnterFolder(const QString& destination);
    void CheckCancel() const;

    TFtpUpload* const Thread;
    const NameFilter Filters;
    FtpRemoteLookup Remote;

private:
    void MakeRemoteDir(const QString& path);
    void MakeMissingFolders(const QString& source, const QString& destination);
    // Stores source at destination (replacing: a file is there); the reply
    // text of the store (with the hidden names the server kept, if any).
    // Throws the server's reply.
    QString Store(const QString& source, const QString& destination, bool replacing);
    // Renames the complete temp onto destination. False, with nothing
    // changed, where the server will not; throws when a rename failed
    // half-way, with left naming the hidden files that stay on the server
    // (left is also set when the replaced file could not be deleted).
    bool PutInPlace(const QString& temp, const QString& destination, QString& left);
    // Deletes a file this upload put on the server; false when it may still
    // be there.
    bool RemoveOwnFile(const QString& path);

    // The server refused to rename a stored file into place.
    bool storeDirect_ = false;
};
