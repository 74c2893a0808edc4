#include "commands/FileMove.h"

#include "commands/FileCopy.h"
#include "commands/OperationEnd.h"
#include "commands/OperationQueue.h"
#include "foundation/AppLogs.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "platform/Exception.h"
#include "platform/OpenFolder.h"

#include <cerrno>

TFileMove::TFileMove(const QStringList& sources, const QStringList& dests, const FindCriteria* criteria,
                     const MoveOptions* options, int lastAnswer)
    : TWalkOperationThread(QStringLiteral("Move"), CurrentOperationContext()), Sources(sources), Dests(dests), LastAnswer(lastAnswer),
      Criteria(criteria ? *criteria : DefaultOperationCriteria), Options(options ? *options : DefaultMoveOptions),
      notify_(EndNotification::FromContext(Context()))
{
}

TFileMove::~TFileMove()
{
    TerminateAndWait();
}

void TFileMove::Execute()
{
    RunWalk(notify_, 3, [this] {
        TDirMove walker(this);
        try {
            walker.WalkList(Sources, Dests);
        } catch (...) {
            walker.PutBackModes();
            throw;
        }
    });
}

TDirMove::TDirMove(TFileMove* thread) : Thread(thread), Filters(thread->Criteria)
{
    // A source another program removes meanwhile fails alone, named.
    NameGone = true;
    Thread->AddTotalSize(1);
    WriteOptionLine(FindCriteria::ToText(&Thread->Criteria), MoveOptions::ToText(&Thread->Options));
}

TDirMove::~TDirMove()
{
    Thread->AddDoneSize(1);
}

void TDirMove::OnFile(const platform::FindData& find, QString& source, QString& destination)
{
    Thread->CheckStop(msg::AbortAll);
    if (!Kept.Passes(Filters.FilePasses(find.Name), source))
        return;
    if (Filters.Filtered()) {
        Dest.Prepare(destination, {}, [&](const QString& chosen) {
            MakeChosenFolder(*Thread, chosen, source, destination);
        });
        Unlocked.NoteMade([this](const QString& folder) { return Dest.MadeFolder(folder); });
    }
    // A file the conflict answer leaves where it is keeps its folder.
    Kept.Done(*Thread, source, [&] {
        const platform::OpenFolder& to = HeldForStep(*Thread, Dest, QStringLiteral("MoveFile"), find.Name, destination);
        return Thread->MoveFile(find, source, destination, Thread->Options.ConfrictMode, Thread->LastAnswer, Here(),
                                &to);
    });
}

bool TDirMove::OnEnterDir(const platform::FindData& find, QString& source, QString& destination)
{
    Thread->CheckStop(msg::AbortAll);
    if (!Kept.Passes(Filters.DirPasses(find.Name), source))
        return false;
    if (find.Gone) {
        Kept.MarkParentOf(source);
        PassOverUnlistedFolder(*Thread, source, platform::GoneEntryError(source));
        return false;
    }
    // One rename for the whole folder, unless the source folders are to stay
    // where they are.
    if (!Filters.Filtered() && !Thread->Options.NoMoveEmptyDir && MoveWhole(find, source, destination))
        return false;
    // Emptied entry by entry, a read-only folder wants its write bit.
    if (!Unlocked.Holds(source)) {
        bool cleared = false;
        if (!Kept.Done(*Thread, source, [&] {
                return Thread->OpenReadOnlyFolder(find, source, ReadOnlyMode, ReadOnlyAnswer, Here(), &cleared);
            }))
            return false;
        if ((find.Attributes & platform::FILE_ATTRIBUTE_READONLY) && !find.IsSymLink())
            Unlocked.Push(find, source, cleared, destination);
    }
    // A filtered walk makes a destination folder when the first file
    // arrives; one declined at its making is not entered, and the source
    // folder stays, with its mode.
    if (!Dest.Enter(destination, MakeLikeSource(*Thread, find, source, destination), !Filters.Filtered())) {
        Kept.MarkParentOf(source);
        Unlocked.Leave(*Thread, source, Here(), [](bool) { return false; });
        return false;
    }
    if (!Filters.Filtered())
        Unlocked.NoteMade([this](const QString& folder) { return Dest.MadeFolder(folder); });
    Thread->AddTotalSize(1);
    return true;
}

bool TDirMove::MoveWhole(const platform::FindData& find, const QString& source, const QString& destination)
{
    // From the folder held, only while the name is still the folder listed,
    // into the destination's folder held. Its mode is left alone: a rename
    // within one folder, or by a user the system lets rename it, wants
    // nothing of it.
    const platform::OpenFolder* to = Dest.HeldOrNull(destination);
    if (!to)
        return false;
    // A step the program may decline: not the folder listed, nothing of it
    // is moved or entered, its item fails and it stays (false).
    const auto rename = [&] {
        return Kept.Done(*Thread, source, [&] {
            Thread->MoveDir(source, destination, Here(), find.Looked, to);
            return true;
        });
    };
    const auto byEntries = [&](const Exception& e) {
        // Another file system or an existing destination: the folder goes
        // entry by entry instead, which its item says; what comes of each
        // entry follows in items of their own.
        const auto* os = dynamic_cast<const OsError*>(&e);
        const QString why = os ? OsError(os->Errno()).Message() : e.Message();
        Thread->Log->Append(QStringLiteral("まとめて移動できません(") + why + QStringLiteral("): 中身を1件ずつ移動します"));
    };
    try {
        rename();
        return true;
    } catch (const Exception& e) {
        const auto* os = dynamic_cast<const OsError*>(&e);
        if (!os || os->Errno() != EACCES || !(find.Attributes & platform::FILE_ATTRIBUTE_READONLY)
            || find.IsSymLink()) {
            byEntries(e);
            return false;
        }
    }
    // Renamed into another folder, a folder's own ".." entry changes, which
    // the system allows only with the folder's write bit: the read-only rule
    // decides, and the folder gets its mode back wherever it ends up.
    Thread->Log->Append(QStringLiteral("フォルダの書き込み許可が必要です"));
    bool cleared = false;
    if (!Kept.Done(*Thread, source, [&] {
            return localsteps::UnlockFolderToMove(*Thread, find, source, ReadOnlyMode, ReadOnlyAnswer, Here(),
                                                  &cleared);
        }))
        return true;
    Unlocked.Push(find, source, cleared, destination);
    bool renamed = false;
    try {
        renamed = rename();
    } catch (const Exception& e) {
        // Entry by entry, as the answer given; the walk settles its mode.
        byEntries(e);
        return false;
    }
    // Moved: it takes its mode where it arrived. Declined: it stays, and
    // gets it back there.
    Unlocked.Leave(*Thread, source, Here(), [&](bool) {
        if (renamed)
            UnlockedFolders::PutBack(*Thread, to, destination, find.Looked, find.Mode & 07777);
        return renamed;
    });
    return true;
}

void TDirMove::OnLeaveDir(const platform::FindData& find, QString& source)
{
    Thread->CheckStop(msg::AbortAll);
    LogTakenBack(Thread->Log.get(),
                 Dest.Leave([&](const platform::OpenFolder& folder) { Thread->KeepFolderTimes(find, folder); },
                            LeavesUnlisted(Unlisted, source)));
    const auto remove = [&](const platform::FindData& now, bool) {
        return Thread->DeleteDir(now, source, false, Thread->Options.ConfrictMode, Thread->LastAnswer, Here());
    };
    Unlocked.LeaveEmptied(*Thread, source, Here(), find, Thread->Options.NoMoveEmptyDir, Kept, remove);
    Thread->AddDoneSize(1);
}

void TDirMove::PutBackModes()
{
    Unlocked.PutBackAll(*Thread);
}

void TDirMove::FindFirstInDir(const QString& folder, TSearchRecWin& rec)
{
    ListOrTakeBack(IsListedPath(folder), Thread->Log.get(), Dest,
                   [&] { TDirSearchWinToWin::FindFirstInDir(folder, rec); });
}

bool TDirMove::OnUnlisted(const QString& source, const std::exception& e)
{
    // Never removed: what is inside was not seen, let alone moved.
    Kept.Mark(source);
    Unlisted = source;
    return PassOverUnlistedFolder(*Thread, source, e);
}
