#pragma once
// The single file-system actions of the command layer. Each takes an optional
// shell object (TIFOperation, null on this platform) and otherwise uses the
// platform's own calls (platform/FileOps.h, platform/TrashCan.h). Every one
// reports failure by throwing OsError (or the shell object's error) and logs
// nothing on success.
#include "platform/CopyProgress.h"
#include "platform/FileOps.h"
#include "platform/OpenFolder.h"

#include <QString>
#include <memory>

class QObject;
class TIFOperation;

// The shell object for the elevated mode. The mode does not exist on this
// platform: with elevated off the result is null; with it on (it never is)
// the call throws Exception "未サポートです".
std::unique_ptr<TIFOperation> CreateFileOperationObject(QObject* ownerWindow, bool multithreaded, bool elevated);

// Deletes a file permanently, or moves it to the trash when recycle is set
// (the trash is used even when a shell object is given).
// With in (the open folder that holds path's last part), the entry is taken
// from that folder by its name, wherever the path leads by now; so for the
// other steps that take one.
void DeleteFileOrRecycle(TIFOperation* op, const QString& path, bool recycle,
                         const platform::OpenFolder* in = nullptr);
// Removes an empty folder permanently or to the trash. A folder that still
// holds an entry is refused in both cases (the user may have chosen to keep
// that entry).
void RemoveDirectoryEntry(TIFOperation* op, const QString& path, bool recycle,
                          const platform::OpenFolder* in = nullptr);

// Copies one file (a symbolic link as a link) with its mode and times; an
// existing writable destination is replaced once the copy is complete, when
// existing says Replace (the caller has settled the conflict); with Keep one
// fails with EEXIST and stays as it is. A cancel from the routine fails with
// ECANCELED and leaves no partial target. A file is never copied onto
// itself. *warning (when given) names the extended attributes the target
// could not take, else is empty. sourceIn, when given, holds the source's
// last part, as in for the deletion. replacing, when given with Replace, is
// the destination as the caller looked at it: anything else there by the
// time the copy is put in place is left, with EEXIST
// (platform::CopyFileWithProgress). destinationIn, when given, holds the
// destination's last part: the copy is made and named there.
void CopyEntryWithProgress(TIFOperation* op, const QString& source, const QString& destination,
                           platform::CopyProgressRoutine routine, void* data, QString* warning = nullptr,
                           platform::ExistingTarget existing = platform::ExistingTarget::Replace,
                           const platform::OpenFolder* sourceIn = nullptr,
                           const platform::LookedEntry* replacing = nullptr,
                           const platform::OpenFolder* destinationIn = nullptr);
// Moves one entry; an existing destination file as for the copy. Across file
// systems: copy, then delete the source while it is still the file copied.
// warning, sourceIn, replacing and destinationIn as for the copy.
void MoveEntryWithProgress(TIFOperation* op, const QString& source, const QString& destination,
                           platform::CopyProgressRoutine routine, void* data, QString* warning = nullptr,
                           platform::ExistingTarget existing = platform::ExistingTarget::Replace,
                           const platform::OpenFolder* sourceIn = nullptr,
                           const platform::LookedEntry* replacing = nullptr,
                           const platform::OpenFolder* destinationIn = nullptr);
// Renames; an existing new path is never replaced (EEXIST).
// With in, both last parts are names in that folder.
void RenameEntry(TIFOperation* op, const QString& oldPath, const QString& newPath,
                 const platform::OpenFolder* in = nullptr);
// Makes a folder; an existing entry is a failure.
void MakeDirectory(TIFOperation* op, const QString& path);
// Makes a folder with the permissions of templateFolder. An existing folder
// (or a link to one) is success too, and returns false: nothing was made. On another failure, with the setting FileOperation/ForceMakeDir
// on, a plain MakeDirectory is tried; otherwise the error is written to the
// operation log and thrown.
bool MakeDirectoryLike(TIFOperation* op, const QString& templateFolder, const QString& path);
// The same for the last part of path in the open folder parent, with the
// permission bits mode, held (platform::MakeOrOpenFolderIn: an existing
// folder, or a link to one that was there at its look, is opened; what is
// opened must be what was made or looked at, else DeclinedError). The
// setting and the log line of a failure as above.
std::unique_ptr<platform::OpenFolder> MakeDirectoryLikeIn(const platform::OpenFolder& parent, const QString& path,
                                                          mode_t mode, platform::FolderTaken& taken);
// Makes an empty file; an existing entry is a failure.
void MakeEmptyFile(TIFOperation* op, const QString& path);

// Creates a new temporary folder in folder (the temporary folder when empty)
// named from the first three characters of prefix, and returns its path.
// The folder exists on return, so no other process can take the name.
QString MakeTempFileName(const QString& prefix, const QString& folder);
// The path as the file system stores it: an existing path comes back as
// written (without a trailing "/"); a missing one with a trailing "/".
QString GetRealPathName(const QString& path);
