#pragma once
// TFtpDelete: deletes remote files and folder trees ("FtpDelete"): every
// file and every link with DELE, every folder with RMD after its contents,
// depth first. A folder no ls-style line vouches for (a DOS listing, an MLSD
// folder the LIST leaves out) is sent DELE first where the walk would
// remove it itself (no filter set, folders not kept): a link goes so, a
// folder is refused and walked. A server whose DELE takes a folder whole
// never gets one that a filter or NoDelEmptyDir is to keep.
// TDirFtpDelete is its walk. The name filters pick what goes; a folder that
// still holds an entry they left is kept, and so is every folder above it,
// as is a folder that cannot be listed or that the walk does not enter
// (ftpsearch::WalkPath: the walk goes on, the operation fails at its end);
// NoDelEmptyDir keeps every folder. There is no trash and no read-only
// question on a server. A refused RMD (a folder that holds what its
// listing did not show) fails that folder alone and keeps the folders above
// it; the rest of the selection goes on. Any other refused command ends the
// operation. An entry whose listed name is not its own alone
// (ftpsearch::CheckListedName) is not deleted or entered: its item fails,
// its folder stays, and the walk goes on.
//
// A folder is left with a change into its parent before its RMD, so no
// server is asked to remove the folder it stands in.
// At its end the worker posts the refresh of the active pane (1).
#include "commands/KeptFolders.h"
#include "commands/NameFilter.h"
#include "foundation/OperationOptions.h"
#include "ftp/DirSearchFtp.h"
#include "ftp/FtpThread.h"

#include <QStringList>

class TFtpDelete : public TFtpThread {
public:
    // Null criteria or options stand for the defaults. Of the options only
    // NoDelEmptyDir acts (the read-only choice is logged only).
    TFtpDelete(TFtpEx* connection, const QStringList& sources, const FindCriteria* criteria,
               const DeleteOptions* options, const OperationContext& context);
    ~TFtpDelete() override;

    const QStringList Sources; // full remote paths, all in one folder
    const FindCriteria Criteria;
    const DeleteOptions Options;

protected:
    void Execute() override;
};

class TDirFtpDelete : public TDirSearchFtp {
public:
    // Lists folder (the sources' folder) and writes the filter and option
    // line. Throws the connection's errors and the regular expression
    // library's.
    TDirFtpDelete(TFtpDelete* thread, TFtpEx* connection, const QString& folder);

protected:
    void OnFile(const FtpWalkEntry& find, const QString& path) override;
    bool OnEnterDir(const FtpWalkEntry& find, const QString& path) override;
    void OnLeaveDir(const FtpWalkEntry& find, const QString& path) override;
    // A folder that could not be listed stays, and so do its parents.
    void OnPassedOver(const QString& folder, const std::exception&) override { Kept.MarkParentOf(folder); }

private:
    // DELE for a folder no ls-style line vouches for: a link goes (logged
    // as a file), a folder is refused and walked. True when it went.
    bool RemovedAsLink(const FtpWalkEntry& find, const QString& path);

    TFtpDelete* const Thread;
    const NameFilter Filters;
    KeptFolders Kept;
};
