/*
 * Keeps a stack of the folders the walk made writable, pushed as it enters them and popped
 * innermost first as it leaves. Each pop goes through Settle, which gives the saved mode to the
 * destination folder recorded by NoteMade and back to the source unless it is gone. Failures to
 * set a mode never leave PutBack; Failed turns them into an "Attrib" item or a warning line, and
 * both clear the operation's success.
 */
#include "commands/UnlockedFolders.h"

#include "commands/FileOperationThread.h"
#include "commands/KeptFolders.h"
#include "commands/OperationEnd.h"
#include "foundation/Log.h"
#include "platform/Exception.h"
#include "platform/NativeName.h"
#include "platform/OpenFolder.h"
#include "platform/PathParts.h"

#include <sys/stat.h>

namespace {

// A changed entry has a reason text of its own; any other OsError is told by a message rebuilt
// from its errno alone.
QString Why(const OsError& e)
{
    if (dynamic_cast<const platform::ChangedEntryError*>(&e))
        return platform::ChangedEntryError::Reason();
    return OsError(e.Errno()).Message();
}

} // namespace

void UnlockedFolders::Push(const platform::FindData& find, const QString& source, bool cleared,
                           const QString& destination)
{
    Folder f;
    f.Source = source;
    f.Looked = find.Looked;
    // Keeps only the permission, setuid, setgid and sticky bits: a listed 040555 is stored as
    // 0555, so no file type bits reach SetFolderMode.
    f.Mode = find.Mode & 07777;
    f.Cleared = cleared;
    f.Destination = destination;
    stack_.push_back(std::move(f));
}

bool UnlockedFolders::Holds(const QString& source) const
{
    return !stack_.empty() && stack_.back().Source == source;
}

void UnlockedFolders::NoteMade(const std::function<platform::LookedEntry(const QString& destination)>& made)
{
    // Only folders with a destination and no identity yet are asked; once one is recorded, a later
    // call cannot swap it for another folder that appears at that path.
    for (Folder& f : stack_)
        if (!f.Destination.isEmpty() && f.Made.Inode == 0)
            f.Made = made(f.Destination);
}

void UnlockedFolders::Leave(TFileOperationThread& worker, const QString& source, const platform::OpenFolder* in,
                            const std::function<bool(bool pushed)>& step)
{
    // A folder below that the walk passed over without leaving it.
    while (!stack_.empty() && platform::IsBelow(stack_.back().Source, source)) {
        // Settled as warnings with no open folder and as not gone, so each gets its own mode back
        // by path.
        Settle(worker, stack_.back(), nullptr, false, Report::Warning);
        stack_.pop_back();
    }
    // A folder not pushed still takes its step, told pushed is false, and has nothing put back.
    if (!Holds(source)) {
        step(false);
        return;
    }
    // Copied and popped before step runs, so a throw cannot leave it on the stack for PutBackAll
    // to settle a second time.
    const Folder f = stack_.back();
    stack_.pop_back();
    bool gone = false;
    try {
        gone = step(true);
    } catch (...) {
        // The walk's own error stays the one reported; the source is treated as still there and
        // gets its mode back.
        Settle(worker, f, nullptr, false, Report::Warning);
        throw;
    }
    Settle(worker, f, in, gone, Report::Item);
}

void UnlockedFolders::LeaveEmptied(TFileOperationThread& worker, const QString& source, const platform::OpenFolder* in,
                                   const platform::FindData& find, bool keepEmptied, KeptFolders& kept,
                                   const std::function<bool(const platform::FindData& now, bool pushed)>& remove)
{
    Leave(worker, source, in, [&](bool pushed) {
        // Returning false counts the folder as staying, so Leave gives it its mode back.
        if (keepEmptied || kept.TakeIfKept(source))
            return false;
        platform::FindData now = find;
        // Only a pushed folder already has the write bit from the walk, so only its read-only bit
        // is dropped and remove asks no second question.
        if (pushed)
            now.Attributes &= ~std::uint32_t(platform::FILE_ATTRIBUTE_READONLY);
        return kept.Done(worker, source, [&] { return remove(now, pushed); });
    });
}

void UnlockedFolders::PutBackAll(TFileOperationThread& worker)
{
    // The back is the innermost folder, so inner folders are settled before the ones holding them.
    while (!stack_.empty()) {
        Settle(worker, stack_.back(), nullptr, false, Report::Warning);
        stack_.pop_back();
    }
}

void UnlockedFolders::PutBack(TFileOperationThread& worker, const platform::OpenFolder* in, const QString& path,
                              const platform::LookedEntry& looked, std::uint32_t mode, Report report)
{
    try {
        // Only OsError is caught here; any other exception leaves PutBack.
        platform::SetFolderMode(in, path, looked, mode);
    } catch (const OsError& e) {
        Failed(worker, path, e, report);
    }
}

void UnlockedFolders::PutBack(TFileOperationThread& worker, const platform::HeldFolderMode& held,
                              const QString& path, std::uint32_t mode, Report report)
{
    try {
        held.Set(mode);
    } catch (const OsError& e) {
        Failed(worker, path, e, report);
    }
}

void UnlockedFolders::Failed(TFileOperationThread& worker, const QString& path, const OsError& e, Report report)
{
    // A warning line leaves the current item as it is; otherwise a separate "Attrib" item is
    // opened for path and failed.
    if (report == Report::Warning) {
        worker.Succeeded = false;
        worker.LogWarning(path, QStringLiteral("属性変更:") + Why(e));
        return;
    }
    worker.Log->BeginItem(QStringLiteral("Attrib"), path);
    FailItem(worker, QStringLiteral("属性変更:") + Why(e));
}

void UnlockedFolders::Settle(TFileOperationThread& worker, const Folder& f, const platform::OpenFolder* in,
                             bool gone, Report report)
{
    // Its contents are all in the destination by now.
    if (f.Made.Inode != 0)
        PutBack(worker, nullptr, f.Destination, f.Made, f.Mode, report);
    // Cleared false means the walk never gave the write bit, and a gone folder has no mode to
    // take.
    if (f.Cleared && !gone)
        PutBack(worker, in, f.Source, f.Looked, f.Mode, report);
}
