#include "commands/LocalFileSteps.h"

#include "commands/CopyConflict.h"
#include "commands/FilePrimitives.h"
#include "commands/IFOperation.h"
#include "commands/OperationEnd.h"
#include "commands/UnlockedFolders.h"
#include "foundation/ExceptionText.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/FindFile.h"
#include "platform/LookedEntry.h"
#include "platform/OpenFolder.h"
#include "platform/NativeName.h"
#include "platform/PathParts.h"
#include "platform/PendingTarget.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <optional>

namespace {

// Carries step out at the destination the conflict rules settle, with their
// decision and, where they chose to replace it, the destination as they
// looked at it: an entry another program puts at a free name, or saves over
// the one to replace, between the look and the step (EEXIST, nothing
// changed) is looked at again, as if it had been there. False when the
// entry is left where it is.
bool WithSettledDestination(
    TLocalFileOperationThread& worker, const platform::FindData& find, QString& destination, int& confrictMode,
    int& lastAnswer, const platform::OpenFolder* to,
    const std::function<void(platform::ExistingTarget, const platform::LookedEntry*)>& step)
{
    for (int attempt = 0;; ++attempt) {
        platform::LookedEntry looked;
        const ConflictDecision d =
            CheckDestinationConflict(find, destination, RememberedChoice{confrictMode, lastAnswer}, worker, u'/',
                                     [&looked, to](const QString& path, platform::FindData& out) {
                                         // The destination as the rules see it, in the folder held.
                                         const bool found =
                                             to ? platform::GetFindDataAt(to->Fd(), platform::LastPart(path), out)
                                                : platform::GetFindData(path, out);
                                         looked = found ? out.Looked : platform::LookedEntry{};
                                         return found;
                                     });
        if (!ApplyConflictDecision(d, worker.Log.get(), confrictMode, lastAnswer, &destination))
            return false;
        const bool replacing = d.Existing == platform::ExistingTarget::Replace;
        try {
            step(d.Existing, replacing ? &looked : nullptr);
            return true;
        } catch (const OsError& e) {
            // A name that keeps coming and going fails after a few looks.
            if (e.Errno() != EEXIST || attempt >= 2)
                throw;
            if (replacing)
                worker.Log->Append(msg::DestinationChanged);
        }
    }
}

// Gives the regular file at source (a path) the ACL of the file at
// destination (its last part in to, when given) that it is to replace
// (AccessAcl.h), where the two share a file system and the move is a
// rename (across them, the copy it becomes gives it); the line's note where
// it could not be given.
QString GiveReplacedAcl(const QString& source, const QString& destination, const platform::OpenFolder* to)
{
    const int fd = ::open(platform::ToNativeName(source).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    const int dir = to ? to->Fd() : AT_FDCWD;
    const std::string name = platform::ToNativeName(to ? platform::LastPart(destination) : destination);
    struct stat st {};
    struct stat replaced {};
    platform::AclCarried carried = platform::AclCarried::None;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
        && ::fstatat(dir, name.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 && replaced.st_dev == st.st_dev)
        carried = platform::CarryAccessAcl(dir, name.c_str(), fd);
    ::close(fd);
    return platform::AclNotKept(carried);
}

} // namespace

TLocalFileOperationThread::~TLocalFileOperationThread()
{
    // IFOperation is used by the thread body.
    TerminateAndWait();
}

void TLocalFileOperationThread::BeginOperation()
{
    IFOperation = CreateFileOperationObject(Context().OwnerWindow, true, Context().ElevatedOperationMode);
}

void TLocalFileOperationThread::EndOperation()
{
    IFOperation.reset();
}

void TLocalFileOperationThread::CopyFile(const platform::FindData& find, const QString& source,
                                         QString& destination, int& confrictMode, int& lastAnswer, bool takeSource,
                                         const platform::OpenFolder* in, const platform::OpenFolder* to)
{
    Log->BeginItem(QStringLiteral("CopyFile"), find.Name);
    SetStatusText(find.Name, true);
    if (find.Gone)
        throw platform::GoneEntryError(source);
    QString warning;
    QString acl;
    const bool done = WithSettledDestination(*this, find, destination, confrictMode, lastAnswer, to,
                                             [&](platform::ExistingTarget existing, const platform::LookedEntry* looked) {
        if (takeSource) {
            // The program's own extraction moves into place by its rename:
            // it takes the ACL of the file it replaces first.
            if (existing == platform::ExistingTarget::Replace)
                acl = GiveReplacedAcl(source, destination, to);
            MoveEntryWithProgress(IFOperation.get(), source, destination, &CopyProgressRoutine, this, &warning, existing,
                                  nullptr, looked, to);
        } else
            CopyEntryWithProgress(IFOperation.get(), source, destination, &CopyProgressRoutine, this, &warning, existing,
                                  in, looked, to);
    });
    if (!done)
        return;
    Log->Success();
    LogWarning(destination, platform::JoinNotes(warning, acl));
}

bool TLocalFileOperationThread::MoveFile(const platform::FindData& find, const QString& source,
                                         QString& destination, int& confrictMode, int& lastAnswer,
                                         const platform::OpenFolder* in, const platform::OpenFolder* to)
{
    Log->BeginItem(QStringLiteral("MoveFile"), find.Name);
    SetStatusText(platform::LastPart(destination), true);
    if (find.Gone)
        throw platform::GoneEntryError(source);
    QString warning;
    const bool done = WithSettledDestination(*this, find, destination, confrictMode, lastAnswer, to,
                                             [&](platform::ExistingTarget existing, const platform::LookedEntry* looked) {
        MoveEntryWithProgress(IFOperation.get(), source, destination, &CopyProgressRoutine, this, &warning, existing,
                              in, looked, to);
    });
    if (!done)
        return false;
    Log->Success();
    LogWarning(destination, warning);
    return true;
}

void TLocalFileOperationThread::RenameFile(const QString& oldPath, const QString& newPath,
                                           const platform::OpenFolder* in)
{
    Log->BeginItem(QStringLiteral("RenameFile"), newPath);
    RenameEntry(IFOperation.get(), oldPath, newPath, in);
    Log->Success();
}

void TLocalFileOperationThread::MoveDir(const QString& sourceFolder, const QString& destinationFolder,
                                        const platform::OpenFolder* in, const platform::LookedEntry& looked,
                                        const platform::OpenFolder* to)
{
    Log->BeginItem(QStringLiteral("Move"), destinationFolder);
    if (IFOperation) {
        IFOperation->MoveFolder(sourceFolder, destinationFolder);
    } else if (in) {
        platform::CheckLookedEntry(in, sourceFolder, looked);
        // EXDEV across file systems
        if (to)
            platform::RenameNoReplaceFrom(*in, platform::LastPart(sourceFolder), *to,
                                          platform::LastPart(destinationFolder));
        else
            platform::RenameNoReplaceFrom(*in, platform::LastPart(sourceFolder), destinationFolder);
    } else {
        platform::RenameNoReplace(sourceFolder, destinationFolder);
    }
    Log->Success();
}

void TLocalFileOperationThread::MakeDir(const QString& path)
{
    Log->BeginItem(QStringLiteral("MakeDir"), path);
    MakeDirectory(IFOperation.get(), path);
    Log->Success();
}

void TLocalFileOperationThread::MakeDirLike(const QString& templateFolder, const QString& path)
{
    Log->BeginItem(QStringLiteral("MakeDir"), path);
    if (!MakeDirectoryLike(IFOperation.get(), templateFolder, path)) {
        // A link to a folder was there: nothing was made, and the folder it
        // leads to is used as it is.
        platform::FindData there;
        if (platform::GetFindData(path, there) && there.IsSymLink()) {
            Log->Append(QStringLiteral("既存のフォルダを使います"));
            return;
        }
    }
    Log->Success();
    LogWarning(path, platform::CopyExtendedAttributes(templateFolder, path));
}

std::unique_ptr<platform::OpenFolder>
TLocalFileOperationThread::MakeDirLikeIn(const std::function<const platform::OpenFolder&()>& parent,
                                         const platform::FindData& sourceFind, const QString& templateFolder,
                                         const QString& path, platform::FolderTaken& taken)
{
    Log->BeginItem(QStringLiteral("MakeDir"), path);
    std::unique_ptr<platform::OpenFolder> folder;
    try {
        folder = MakeDirectoryLikeIn(parent(), path, mode_t(sourceFind.Mode), taken);
    } catch (const Exception& e) {
        // Declined (not the folder made or looked at) or failed: nothing
        // goes into it.
        FailItem(*this, e);
        throw;
    }
    if (taken == platform::FolderTaken::Link) {
        // A link to a folder was there: nothing was made, and the folder it
        // leads to is used as it is.
        Log->Append(QStringLiteral("既存のフォルダを使います"));
        return folder;
    }
    Log->Success();
    LogWarning(path, platform::CopyExtendedAttributesTo(templateFolder, *folder));
    return folder;
}

bool TLocalFileOperationThread::DeleteFile(const platform::FindData& find, const QString& path, bool recycle,
                                           int& confrictMode, int& lastAnswer, const platform::OpenFolder* in)
{
    Log->BeginItem(QStringLiteral("DelFile"), find.Name);
    SetStatusText(find.Name, true);
    // The trash takes a file by its name alone: it keeps its mode there.
    if ((find.Attributes & platform::FILE_ATTRIBUTE_READONLY)
        && !(recycle ? localsteps::DecideReadOnly(*this, find, confrictMode, lastAnswer)
                     : localsteps::ForceReadOnly(*this, find, path, confrictMode, lastAnswer, nullptr, in)))
        return false;
    DeleteFileOrRecycle(IFOperation.get(), path, recycle, in);
    Log->Success();
    return true;
}

bool TLocalFileOperationThread::DeleteDir(const platform::FindData& find, const QString& path, bool recycle,
                                          int& confrictMode, int& lastAnswer, const platform::OpenFolder* in)
{
    Log->BeginItem(QStringLiteral("DelDir"), find.Name);
    SetStatusText(find.Name, true);
    if (in)
        platform::CheckLookedEntry(in, path, find.Looked);
    if ((find.Attributes & platform::FILE_ATTRIBUTE_READONLY)
        && !localsteps::ForceReadOnly(*this, find, path, confrictMode, lastAnswer, nullptr, in))
        return false;
    RemoveDirectoryEntry(IFOperation.get(), path, recycle, in);
    Log->Success();
    return true;
}

bool TLocalFileOperationThread::OpenReadOnlyFolder(const platform::FindData& find, const QString& path,
                                                   int& confrictMode, int& lastAnswer, const platform::OpenFolder* in,
                                                   bool* cleared)
{
    return localsteps::OpenReadOnlyFolder(*this, find, path, confrictMode, lastAnswer, in, cleared);
}

bool localsteps::OpenReadOnlyFolder(TFileOperationThread& worker, const platform::FindData& find,
                                    const QString& path, int& confrictMode, int& lastAnswer,
                                    const platform::OpenFolder* in, bool* cleared)
{
    if (!(find.Attributes & platform::FILE_ATTRIBUTE_READONLY) || find.IsSymLink())
        return true;
    worker.Log->BeginItem(QStringLiteral("DelDir"), find.Name);
    worker.SetStatusText(find.Name, true);
    if (in)
        platform::CheckLookedEntry(in, path, find.Looked);
    bool writable = false;
    if (!ForceReadOnly(worker, find, path, confrictMode, lastAnswer, &writable, in))
        return false;
    // The folder's own removal or move comes after its contents, in an item
    // of its own; this one ends with what was done to it now.
    if (writable)
        worker.Log->Append(QStringLiteral("書き込み可にしました"));
    if (cleared)
        *cleared = writable;
    return true;
}

bool localsteps::UnlockFolderToMove(TFileOperationThread& worker, const platform::FindData& find,
                                    const QString& path, int& confrictMode, int& lastAnswer,
                                    const platform::OpenFolder* in, bool* cleared)
{
    if (in)
        platform::CheckLookedEntry(in, path, find.Looked);
    const ConflictDecision d = CheckMoveReadOnly(find, RememberedChoice{confrictMode, lastAnswer}, worker);
    if (!ApplyConflictDecision(d, worker.Log.get(), confrictMode, lastAnswer, nullptr))
        return false;
    bool writable = false;
    ClearReadOnly(worker, find, path, &writable, in);
    if (writable)
        worker.Log->Append(QStringLiteral("書き込み可にしました"));
    if (cleared)
        *cleared = writable;
    return true;
}

bool TLocalFileOperationThread::TrashDir(const platform::FindData& find, const QString& path, int& confrictMode,
                                         int& lastAnswer, const platform::OpenFolder* in)
{
    Log->BeginItem(QStringLiteral("DelDir"), find.Name);
    SetStatusText(find.Name, true);
    // Moving a folder to another folder rewrites its own ".." entry, which
    // wants its write bit; held by its descriptor, it gets its mode back in
    // the trash, or where it is when it cannot go.
    std::optional<platform::HeldFolderMode> held;
    if (find.Attributes & platform::FILE_ATTRIBUTE_READONLY) {
        if (!localsteps::DecideReadOnly(*this, find, confrictMode, lastAnswer))
            return false;
        held.emplace(in, path, find.Looked);
        localsteps::ClearReadOnly(*this, find, path, nullptr, in);
    }
    try {
        DeleteFileOrRecycle(IFOperation.get(), path, true, in);
    } catch (...) {
        // The trash's error is the one the item reports.
        if (held)
            UnlockedFolders::PutBack(*this, *held, path, held->Mode(), UnlockedFolders::Report::Warning);
        throw;
    }
    Log->Success();
    if (held)
        UnlockedFolders::PutBack(*this, *held, path, held->Mode());
    return true;
}

void TLocalFileOperationThread::KeepFolderTimes(const platform::FindData& sourceFind,
                                                const platform::OpenFolder& destinationFolder)
{
    try {
        platform::SetFolderTimes(destinationFolder, sourceFind.LastAccessTime, sourceFind.LastWriteTime);
    } catch (const std::exception& e) {
        LogWarning(destinationFolder.Path(), ExceptionText(e));
    }
}

bool localsteps::DecideReadOnly(TFileOperationThread& worker, const platform::FindData& find, int& confrictMode,
                                int& lastAnswer)
{
    const ConflictDecision d = CheckDeleteReadOnly(find, RememberedChoice{confrictMode, lastAnswer}, worker);
    return ApplyConflictDecision(d, worker.Log.get(), confrictMode, lastAnswer, nullptr);
}

bool localsteps::ForceReadOnly(TFileOperationThread& worker, const platform::FindData& find, const QString& path,
                               int& confrictMode, int& lastAnswer, bool* cleared, const platform::OpenFolder* in)
{
    if (!DecideReadOnly(worker, find, confrictMode, lastAnswer))
        return false;
    ClearReadOnly(worker, find, path, cleared, in);
    return true;
}

void localsteps::ClearReadOnly(TFileOperationThread& worker, const platform::FindData& find, const QString& path,
                               bool* cleared, const platform::OpenFolder* in)
{
    try {
        const std::uint32_t attributes = find.Attributes & ~std::uint32_t(platform::FILE_ATTRIBUTE_READONLY);
        if (in)
            platform::SetFileAttributesIn(*in, platform::LastPart(path), attributes);
        else
            platform::SetFileAttributes(path, attributes);
        if (cleared)
            *cleared = true;
    } catch (const OsError& e) {
        // Logged, and the deletion is tried anyway.
        worker.Log->Fail(QStringLiteral("属性変更:") + OsError(e.Errno()).Message());
    }
}
