/*
 * Carries out the single file-system steps of the command layer. Each function hands its step to a
 * TIFOperation when one is given and otherwise calls the platform layer, either by full path or,
 * when an open folder is passed, by the path's last part inside that folder. In both deletion
 * functions, trashing is checked before the shell object. The two template-based folder makers
 * share one failure path: they consult the ForceMakeDir setting and, when it gives no retry, write
 * the OS error to the operation log before rethrowing.
 */
#include "commands/FilePrimitives.h"

#include "commands/IFOperation.h"
#include "foundation/Config1.h"
#include "foundation/AppLogs.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/FindFile.h"
#include "platform/NativeName.h"
#include "platform/OpenFolder.h"
#include "platform/PathParts.h"
#include "platform/TrashCan.h"

#include <cerrno>
#include <sys/stat.h>

namespace {

// Returns false when no configuration is loaded, so the fallback plain folder is then never tried.
bool ForceMakeDir()
{
    const TConfig1* config = Config1();
    return config && config->GetForceMakeDir();
}

// The operation log's line for a folder that could not be made: the
// system's message and its code.
void LogMakeDirFailure(const OsError& e)
{
    // Nothing is written when there is no operation log. The code is cast to unsigned and padded
    // to eight upper-case hex digits after the message for that code, so errno 13 ends the line as
    // "(0000000D)".
    if (TLog* log = OperationLog())
        log->Info(QStringLiteral("%1(%2)").arg(
            OsError(e.Errno()).Message(),
            QString::number(static_cast<uint>(e.Errno()), 16).toUpper().rightJustified(8, QLatin1Char('0'))));
}

bool IsDirectory(const QString& path)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a folder counts as a folder; any stat failure,
    // including a missing path, gives false.
    return ::stat(platform::ToNativeName(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::unique_ptr<TIFOperation> CreateFileOperationObject(QObject*, bool, bool elevated)
{
    if (elevated)
        throw Exception(msg::NotSupported);
    return nullptr;
}

void DeleteFileOrRecycle(TIFOperation* op, const QString& path, bool recycle, const platform::OpenFolder* in)
{
    if (recycle) {
        platform::MoveToTrash(path, in);
        return;
    }
    if (op) {
        op->DeleteItem(path);
        return;
    }
    if (in)
        platform::DeleteFileIn(*in, platform::LastPart(path));
    else
        platform::DeleteFile(path);
}

void RemoveDirectoryEntry(TIFOperation* op, const QString& path, bool recycle, const platform::OpenFolder* in)
{
    if (recycle) {
        platform::DirectoryReader reader;
        std::unique_ptr<platform::OpenFolder> folder;
        // With an open folder, the folder is opened inside it by its last part, so the emptiness
        // check reads the entry that will be trashed.
        if (in) {
            folder = std::make_unique<platform::OpenFolder>(*in, platform::LastPart(path), path);
            if (!reader.OpenIn(folder->Fd(), path)) throw OsError(errno, path);
        } else if (!reader.Open(path)) {
            throw OsError(errno, path);
        }
        platform::FindData fd;
        // Any entry the reader returns refuses the move with ENOTEMPTY.
        if (reader.Next(fd)) throw OsError(ENOTEMPTY, path);
        // A nonzero errno after Next returns false is taken as a read failure, not an empty
        // folder, and the move is refused.
        if (errno != 0) throw OsError(errno, path);
        // Closed before the move, so no descriptor from the check stays open during it.
        reader.Close();
        platform::MoveToTrash(path, in);
        return;
    }
    if (op) {
        op->DeleteFolder(path);
        return;
    }
    if (in)
        platform::RemoveDirectoryIn(*in, platform::LastPart(path));
    else
        platform::RemoveDirectory(path);
}

void CopyEntryWithProgress(TIFOperation* op, const QString& source, const QString& destination,
                           platform::CopyProgressRoutine routine, void* data, QString* warning,
                           platform::ExistingTarget existing, const platform::OpenFolder* sourceIn,
                           const platform::LookedEntry* replacing, const platform::OpenFolder* destinationIn)
{
    // Cleared first, so a shell-object copy, which sets no warning, leaves it empty.
    if (warning)
        warning->clear();
    if (op) {
        op->CopyItem(source, destination);
        return;
    }
    platform::CopyFileWithProgress(source, destination, routine, data, warning, existing, sourceIn, replacing,
                                   destinationIn);
}

void MoveEntryWithProgress(TIFOperation* op, const QString& source, const QString& destination,
                           platform::CopyProgressRoutine routine, void* data, QString* warning,
                           platform::ExistingTarget existing, const platform::OpenFolder* sourceIn,
                           const platform::LookedEntry* replacing, const platform::OpenFolder* destinationIn)
{
    if (warning)
        warning->clear();
    if (op) {
        op->MoveItem(source, destination);
        return;
    }
    // This call takes a replace flag instead of ExistingTarget, so only Replace lets an existing
    // destination be replaced; warning comes after that flag here, unlike in the copy call.
    platform::MoveFileWithProgress(source, destination, routine, data,
                                   existing == platform::ExistingTarget::Replace, warning, sourceIn, replacing,
                                   destinationIn);
}

void RenameEntry(TIFOperation* op, const QString& oldPath, const QString& newPath, const platform::OpenFolder* in)
{
    if (op) {
        op->RenameItem(oldPath, newPath);
        return;
    }
    if (in)
        platform::RenameNoReplaceIn(*in, platform::LastPart(oldPath), platform::LastPart(newPath));
    else
        platform::RenameNoReplace(oldPath, newPath);
}

void MakeDirectory(TIFOperation* op, const QString& path)
{
    if (op) {
        op->NewFolder(QString(), path);
        return;
    }
    platform::MakeDirectory(path);
}

bool MakeDirectoryLike(TIFOperation* op, const QString& templateFolder, const QString& path)
{
    if (op) {
        op->NewFolder(templateFolder, path);
        // A shell object's step always counts as a folder made.
        return true;
    }
    try {
        platform::MakeDirectoryLike(templateFolder, path);
        return true;
    } catch (const DeclinedError&) {
        // Not the folder made: nothing to make again in its place.
        throw;
    } catch (const OsError& e) {
        // An existing folder is what was wanted; an existing file is not.
        if (e.Errno() == EEXIST && IsDirectory(path))
            return false;
        // Reached for any other OS error, and for EEXIST when the entry is not a folder. An error
        // from the fallback MakeDirectory propagates without being logged.
        if (ForceMakeDir()) {
            platform::MakeDirectory(path);
            return true;
        }
        // Logged only when no fallback is tried; the original error is then rethrown unchanged.
        LogMakeDirFailure(e);
        throw;
    }
}

std::unique_ptr<platform::OpenFolder> MakeDirectoryLikeIn(const platform::OpenFolder& parent, const QString& path,
                                                          mode_t mode, platform::FolderTaken& taken)
{
    try {
        // Unlike MakeDirectoryLike, this never retries on EEXIST: that error is logged and
        // rethrown. The retry passes null instead of mode.
        return platform::MakeOrOpenFolderIn(parent, platform::LastPart(path), path, &mode, taken);
    } catch (const DeclinedError&) {
        throw;
    } catch (const OsError& e) {
        // The mode it could not take: a plain folder, where the setting says so.
        if (e.Errno() != EEXIST && ForceMakeDir())
            return platform::MakeOrOpenFolderIn(parent, platform::LastPart(path), path, nullptr, taken);
        LogMakeDirFailure(e);
        throw;
    }
}

void MakeEmptyFile(TIFOperation* op, const QString& path)
{
    if (op) {
        op->NewItem(path);
        return;
    }
    platform::MakeEmptyFile(path);
}

QString MakeTempFileName(const QString& prefix, const QString& folder)
{
    // An empty folder uses the system temporary path, resolved through GetRealPathName.
    const QString where = folder.isEmpty() ? GetRealPathName(platform::TempPath()) : folder;
    // Only the first three characters of prefix are used: "backup" becomes "bac".
    return platform::MakeTempDirectory(prefix.left(3), where);
}

QString GetRealPathName(const QString& path)
{
    // Linux keeps every name as it was written, so an existing path is
    // already in its stored form.
    const QString p = platform::WithoutTrailingSlashes(path);
    struct stat st {};
    // lstat does not follow a final link, so a dangling link still counts as existing.
    if (::lstat(platform::ToNativeName(p).c_str(), &st) == 0)
        return p;
    // Only a path that lstat cannot find reaches here. A slash is appended unless p already ends
    // in one: "/tmp/x" becomes "/tmp/x/".
    return p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/');
}
