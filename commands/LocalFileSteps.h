#pragma once
// TLocalFileOperationThread: a worker core with the steps of the local disk.
// Every local worker (copy, move, delete, bulk modify, folder size, search,
// hash) derives from it; a worker on another kind of storage derives from
// the core (FileOperationThread.h) and brings steps of its own, reusing the
// rules of CopyConflict.h.
//
// Each step opens its own log item ("CopyFile", "MoveFile", "RenameFile",
// "Move", "MakeDir", "DelFile", "DelDir"), closes it with " 成功" when done,
// and throws the primitive's OsError or the rules' Exception ("以降全て中止")
// without catching. confrictMode and lastAnswer are the operation's
// remembered choice and answer (for deletion: the read-only choice and
// answer); destination may come back renamed.
#include "commands/FileOperationThread.h"
#include "commands/IFOperation.h"

#include <memory>

class TLocalFileOperationThread : public TFileOperationThread {
public:
    using TFileOperationThread::TFileOperationThread;
    ~TLocalFileOperationThread() override;

    void CopyFile(const platform::FindData& find, const QString& source, QString& destination, int& confrictMode,
                  int& lastAnswer);
    void MoveFile(const platform::FindData& find, const QString& source, QString& destination, int& confrictMode,
                  int& lastAnswer);
    void RenameFile(const QString& oldPath, const QString& newPath);
    void MoveDir(const QString& sourceFolder, const QString& destinationFolder);
    void MakeDir(const QString& path);
    void MakeDirLike(const QString& templateFolder, const QString& path);
    void DeleteFile(const platform::FindData& find, const QString& path, bool recycle, int& confrictMode,
                    int& lastAnswer);
    void DeleteDir(const platform::FindData& find, const QString& path, bool recycle, int& confrictMode,
                   int& lastAnswer);

    // The elevated shell object between BeginOperation and EndOperation;
    // null means the plain primitives (always, on this platform).
    std::unique_ptr<TIFOperation> IFOperation;

protected:
    // Opens the shell object for the context's elevated mode (refused on
    // this platform), and closes it.
    void BeginOperation() override;
    void EndOperation() override;

private:
    // The read-only rule of the delete steps: true to delete (the read-only
    // bit cleared, or its failure logged), false to keep the entry.
    bool ForceReadOnly(const platform::FindData& find, const QString& path, int& confrictMode, int& lastAnswer);
};
