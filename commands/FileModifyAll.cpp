/*
 * Applies one set of changes to each chosen entry on a worker thread ("ModifyAll"): a fixed
 * last-write time, attribute bits set and cleared, and a new name by rule. TFileModifyAll runs the
 * walk, and TDirModifyAll treats each entry as it is listed. Times and attributes change at once,
 * each as its own log item whose failure fails that entry alone. Renames are queued in RenameFrom,
 * RenameTo and RenameIn, which share one index, and run only after the folder's contents are done,
 * or at the walk's end.
 */
#include "commands/FileModifyAll.h"

#include "commands/FileCalcDir.h"
#include "commands/OperationQueue.h"
#include "foundation/FileNameRules.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "foundation/PathUtil.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/OpenFolder.h"
#include "platform/PathParts.h"

#include <cerrno>

TFileModifyAll::TFileModifyAll(const QStringList& sources, const ModifyAllSettings& settings,
                               const ModifyAllParams& rule)
    : TLocalFileOperationThread(QStringLiteral("ModifyAll"), CurrentOperationContext()), Sources(sources), Settings(settings), Rule(rule),
      notify_(EndNotification::FromContext(Context()))
{
}

TFileModifyAll::~TFileModifyAll()
{
    TerminateAndWait();
}

void TFileModifyAll::Execute()
{
    try {
        BeginOperation();
        TDirModifyAll walker(this, Settings, Rule);
        walker.WalkList(Sources);
    } catch (...) {
        FailOperation(*this, std::current_exception());
    }
    EndOperation();
    // Posted after EndOperation whether the walk succeeded or failed: the refresh of the active
    // pane (wParam 1).
    notify_.Post(1);
}

TDirModifyAll::TDirModifyAll(TFileModifyAll* thread, const ModifyAllSettings& settings, const ModifyAllParams& rule)
    : Thread(thread), Settings(settings), Rule(rule)
{
    Delimiter = u'/';
}

bool TDirModifyAll::NewName(const QString& name, QString& result) const
{
    if (!Settings.ChgFName)
        return false;
    return RenameByRule(Rule, name, result);
}

bool TDirModifyAll::OnEnterDir(const platform::FindData& find, const QString& path)
{
    Thread->CheckStop(msg::Abort);
    // Without SubDir a folder is not entered but treated as one entry; with it, the total counts
    // one unit here, done when the folder is left.
    if (Settings.SubDir) {
        Thread->AddTotalSize(1);
        return true;
    }
    OnFile(find, path);
    return false;
}

void TDirModifyAll::OnFile(const platform::FindData& find, const QString& path)
{
    Thread->SetStatusText(find.Name, true);
    Thread->CheckStop(msg::Abort);
    // Settings pick which kinds are touched: ExecDir for folders, ExecFile for files; a skipped
    // entry gets no rename either.
    if (find.IsDirectory() ? !Settings.ExecDir : !Settings.ExecFile)
        return;
    TLog1& log = *Thread->Log;
    if (Settings.ChangeDateTime) {
        log.BeginItem(QStringLiteral("Modify(TimeStamp)"), find.Name);
        // A read-only entry keeps its mode: the owner sets times without
        // write permission here.
        try {
            if (const platform::OpenFolder* in = Here())
                platform::SetLastWriteTimeIn(*in, platform::LastPart(path), Settings.LastWriteTime);
            else
                platform::SetLastWriteTime(path, Settings.LastWriteTime);
            log.Success();
        } catch (const Exception& e) {
            FailItem(*Thread, e);
        }
    }
    if (Settings.ChangeAttrib) {
        // Set is applied before clear, so a bit in both ends cleared: attributes 0x21 with
        // AttribSet 0x02 and AttribClear 0x01 give 0x22.
        const std::uint32_t attributes = (find.Attributes | Settings.AttribSet) & ~Settings.AttribClear;
        log.BeginItem(QStringLiteral("Modify(Attrib)"), find.Name);
        try {
            if (const platform::OpenFolder* in = Here())
                platform::SetFileAttributesIn(*in, platform::LastPart(path), attributes);
            else
                platform::SetFileAttributes(path, attributes);
            log.Success();
        } catch (const Exception& e) {
            FailItem(*Thread, e);
        }
    }
    QString name;
    if (!NewName(find.Name, name) || name == find.Name)
        return; // the same name again is nothing to do
    // For path "/a/b/c.txt" and name "d.txt" the parent is "/a/b" and the target "/a/b/d.txt".
    const QString parent = path.left(path.lastIndexOf(u'/'));
    if (!IsPlainName(name)) {
        // Refused, this entry alone: the rest is renamed all the same.
        log.BeginItem(QStringLiteral("RenameFile"), path);
        FailItem(*Thread, Exception(QStringLiteral("ファイル名として使えない名前です: %1").arg(name)));
        return;
    }
    RenameFrom.append(path);
    RenameTo.append(parent + u'/' + name);
    // A folder left before its renames run: a copy of it waits with them.
    const platform::OpenFolder* in = Here();
    // Null where no folder is held, and the rename then goes by path alone.
    RenameIn.push_back(in ? platform::KeepCopy(*in, Kept) : nullptr);
}

void TDirModifyAll::OnLeaveDir(const platform::FindData& find, const QString& path)
{
    // Everything inside first: a rename in a folder moves the folder's time,
    // and one that has turned read-only takes no renames.
    RunRenames();
    OnFile(find, path);
    // The folder's own rename, queued by OnFile just above, runs before the folder counts as done.
    RunRenames();
    Thread->AddDoneSize(1);
}

void TDirModifyAll::OnFinish()
{
    // Entries of the top level are queued with no folder left after them, so they run here.
    RunRenames();
}

void TDirModifyAll::RunRenames()
{
    // Renames run in the order they were queued, with a stop checked before each.
    for (qsizetype i = 0; i < RenameFrom.size(); ++i) {
        Thread->CheckStop(msg::Abort);
        try {
            Thread->RenameFile(RenameFrom[i], RenameTo[i], RenameIn[i].get());
        } catch (const OsError& e) {
            // A name that is taken is never replaced: this rename is refused
            // alone, the others go on.
            if (e.Errno() != EEXIST)
                throw;
            FailItem(*Thread, e);
        }
    }
    RenameFrom.clear();
    RenameTo.clear();
    RenameIn.clear();
}

bool TDirModifyAll::OnUnlisted(const QString& path, const std::exception& e)
{
    return PassOverUnlistedFolder(*Thread, path, e);
}
