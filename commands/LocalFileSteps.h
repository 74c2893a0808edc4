#pragma once
// TLocalFileOperationThread: a worker core with the steps of the local disk.
// Every local worker (copy, move, delete, bulk modify, folder size, search,
// hash) derives from it; a worker on another kind of storage derives from
// the core (FileOperationThread.h) and brings steps of its own, reusing the
// rules of CopyConflict.h.
//
// Each step opens its own log item ("CopyFile", "MoveFile", "RenameFile",
// "Move", "MakeDir", "DelFile", "DelDir"), closes it with " 成功" when done
// (extended attributes that the target could not take follow as a warning
// line; a folder made like another gets that one's attributes too),
// and throws the primitive's OsError or the rules' Exception ("以降全て中止")
// without catching. confrictMode and lastAnswer are the operation's
// remembered choice and answer (for deletion: the read-only choice and
// answer); destination may come back renamed. The copy and the move carry
// the conflict decision down: where no conflict was found, an entry another
// program puts at the destination meanwhile is never replaced, and where
// the rules chose to replace the destination, only the entry they looked at
// is, unchanged ("コピー先が変更されました..." when another program saved
// over it meanwhile); the step looks again and the conflict rules decide. A
// step that returns bool
// returns false when the answer kept the entry where it is (its folder then
// stays too), true when it was done.
#include "commands/FileOperationThread.h"
#include "commands/IFOperation.h"
#include "platform/LookedEntry.h"
#include "platform/OpenFolder.h"

#include <functional>
#include <memory>

class TLocalFileOperationThread : public TFileOperationThread {
public:
    using TFileOperationThread::TFileOperationThread;
    ~TLocalFileOperationThread() override;

    // takeSource: the source goes afterwards anyway (a temporary
    // extraction); it is moved into place where the file systems allow, so
    // that its data are not written a second time. in, when given, holds
    // the source's last part (a walk's Here()): a copy reads it from there;
    // a source the walk listed that is gone fails (GoneEntryError), and so
    // does one its listing found gone (find.Gone). to, when given, holds the
    // destination's last part (HeldDestination.h): the destination is looked
    // at, made and named there.
    void CopyFile(const platform::FindData& find, const QString& source, QString& destination, int& confrictMode,
                  int& lastAnswer, bool takeSource = false, const platform::OpenFolder* in = nullptr,
                  const platform::OpenFolder* to = nullptr);
    // in and to as for the copy: the source is moved out of the one into
    // the other.
    bool MoveFile(const platform::FindData& find, const QString& source, QString& destination, int& confrictMode,
                  int& lastAnswer, const platform::OpenFolder* in = nullptr, const platform::OpenFolder* to = nullptr);
    // in, when given, holds both paths' last parts.
    void RenameFile(const QString& oldPath, const QString& newPath, const platform::OpenFolder* in = nullptr);
    // in, when given, holds the source folder's last part, which must still
    // be the entry looked at (ChangedEntryError otherwise): it is renamed
    // from there, wherever sourceFolder's path leads by now; to, when given,
    // holds destinationFolder's last part: it is renamed into that folder.
    void MoveDir(const QString& sourceFolder, const QString& destinationFolder,
                 const platform::OpenFolder* in = nullptr, const platform::LookedEntry& looked = {},
                 const platform::OpenFolder* to = nullptr);
    void MakeDir(const QString& path);
    // A link to a folder already at path is used as it is: the item says
    // "既存のフォルダを使います" in place of " 成功", and no attributes go to it.
    void MakeDirLike(const QString& templateFolder, const QString& path);
    // The same for the folder at path, the last part of which is made (or
    // found) in the folder parent() gives (asked inside the item; what it
    // throws fails the item), with the permission bits of sourceFind and the
    // extended attributes of templateFolder; returns it held
    // (platform::MakeOrOpenFolderIn), with how it was taken. The item, and
    // the operation, fail with what it throws (FailItem): DeclinedError for
    // a folder that is not the one made or looked at, else the system's
    // failure.
    std::unique_ptr<platform::OpenFolder> MakeDirLikeIn(const std::function<const platform::OpenFolder&()>& parent,
                                                        const platform::FindData& sourceFind,
                                                        const QString& templateFolder, const QString& path,
                                                        platform::FolderTaken& taken);
    // in, when given, is the open folder that holds path's last part (a
    // walk's Here()): the entry is then taken from it by its name. A folder
    // is removed from there, and made writable there, only while it is
    // still the one the walk listed (find.Looked; ChangedEntryError).
    bool DeleteFile(const platform::FindData& find, const QString& path, bool recycle, int& confrictMode,
                    int& lastAnswer, const platform::OpenFolder* in = nullptr);
    bool DeleteDir(const platform::FindData& find, const QString& path, bool recycle, int& confrictMode,
                   int& lastAnswer, const platform::OpenFolder* in = nullptr);
    // localsteps::OpenReadOnlyFolder on this worker.
    bool OpenReadOnlyFolder(const platform::FindData& find, const QString& path, int& confrictMode,
                            int& lastAnswer, const platform::OpenFolder* in = nullptr, bool* cleared = nullptr);
    // Moves a folder with all it holds to the trash as one entry (log item
    // "DelDir"), so that it comes back whole: a read-only folder goes after
    // the read-only question and keeps its mode there (it is writable only
    // for the move itself), or, when it cannot go, where it is.
    bool TrashDir(const platform::FindData& find, const QString& path, int& confrictMode, int& lastAnswer,
                  const platform::OpenFolder* in = nullptr);
    // Gives a folder made by a copy or move its source's times, once its
    // contents are written, through the folder held; a failure is a warning
    // line, not a failure.
    void KeepFolderTimes(const platform::FindData& sourceFind, const platform::OpenFolder& destinationFolder);

    // The elevated shell object between BeginOperation and EndOperation;
    // null means the plain primitives (always, on this platform).
    std::unique_ptr<TIFOperation> IFOperation;

protected:
    // Opens the shell object for the context's elevated mode (refused on
    // this platform), and closes it.
    void BeginOperation() override;
    void EndOperation() override;

};

// The read-only rules of the local delete steps, for every worker that
// deletes a local entry (the local ones above, and the upload-move, whose
// worker is an FTP one). Each acts on worker's current item; confrictMode
// and lastAnswer are the read-only question's remembered choice and
// answer; the question throws the rules' Exception ("以降全て中止").
namespace localsteps {

// The decision alone (the question, its log text): true to delete, false
// to keep the entry. An entry going to the trash keeps its mode, so a file
// is taken there with this alone.
bool DecideReadOnly(TFileOperationThread& worker, const platform::FindData& find, int& confrictMode,
                    int& lastAnswer);
// Gives the owner write permission (through in, when given; its failure
// logged, not thrown); cleared, when given, is set once it is done.
void ClearReadOnly(TFileOperationThread& worker, const platform::FindData& find, const QString& path, bool* cleared,
                   const platform::OpenFolder* in);
// The rule of the delete steps: true to delete (the read-only bit cleared,
// or its failure logged), false to keep the entry.
bool ForceReadOnly(TFileOperationThread& worker, const platform::FindData& find, const QString& path,
                   int& confrictMode, int& lastAnswer, bool* cleared = nullptr,
                   const platform::OpenFolder* in = nullptr);
// A folder without owner write permission keeps what it holds on this
// platform, so a deletion or a move that is about to empty one asks the
// read-only question here (log item "DelDir"), and on yes gives the owner
// write permission before the contents go (*cleared, when given, says
// whether it did; the caller puts the mode back where the folder stays:
// UnlockedFolders.h). True for a folder that is not read-only or may go;
// false to keep it as it is. in, when given, holds the folder's last part,
// which must still be the entry listed (ChangedEntryError).
bool OpenReadOnlyFolder(TFileOperationThread& worker, const platform::FindData& find, const QString& path,
                        int& confrictMode, int& lastAnswer, const platform::OpenFolder* in = nullptr,
                        bool* cleared = nullptr);
// The same before a read-only folder is moved whole into another folder
// (the rename rewrites its ".." entry, which wants its write bit): the
// move's question (CheckMoveReadOnly), its answer added to the move's
// item; nothing is deleted.
bool UnlockFolderToMove(TFileOperationThread& worker, const platform::FindData& find, const QString& path,
                        int& confrictMode, int& lastAnswer, const platform::OpenFolder* in, bool* cleared);

} // namespace localsteps
