#include "commands/FileMove.h"

#include "commands/FileCopy.h"
#include "commands/OperationQueue.h"
#include "foundation/AppLogs.h"
#include "foundation/Log.h"
#include "platform/Exception.h"
#include "platform/OpenFolder.h"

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
        walker.WalkList(Sources, Dests);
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
    CheckWorkerCancel(*Thread);
    if (!Kept.Passes(Filters.FilePasses(find.Name), source))
        return;
    if (Filters.Filtered())
        Dest.Prepare(destination, {}, [&](const QString& chosen) {
            MakeChosenFolder(*Thread, chosen, source, destination);
        });
    // A file the conflict answer leaves where it is keeps its folder.
    Kept.Done(*Thread, source, [&] {
        const platform::OpenFolder& to = HeldForStep(*Thread, Dest, QStringLiteral("MoveFile"), find.Name, destination);
        return Thread->MoveFile(find, source, destination, Thread->Options.ConfrictMode, Thread->LastAnswer, Here(),
                                &to);
    });
}

bool TDirMove::OnEnterDir(const platform::FindData& find, QString& source, QString& destination)
{
    CheckWorkerCancel(*Thread);
    if (!Kept.Passes(Filters.DirPasses(find.Name), source))
        return false;
    if (find.Gone) {
        Kept.MarkParentOf(source);
        PassOverUnlistedFolder(*Thread, source, platform::GoneEntryError(source));
        return false;
    }
    if (!Kept.Done(*Thread, source, [&] { return Thread->OpenReadOnlyFolder(find, source, ReadOnlyMode, ReadOnlyAnswer, Here()); }))
        return false;
    if (!Filters.Filtered()) {
        // One rename for the whole folder, unless the source folders are to
        // stay where they are; from the folder held, and only while the
        // name is still the folder listed, into the destination's folder held.
        bool moved = false;
        const platform::OpenFolder* to = Dest.HeldOrNull(destination);
        if (!Thread->Options.NoMoveEmptyDir && to) {
            try {
                Thread->MoveDir(source, destination, Here(), find.Looked, to);
                moved = true;
            } catch (const DeclinedError& e) {
                // Not the folder listed: nothing of it is moved or entered.
                FailDeclinedItem(*Thread, e);
                Kept.MarkParentOf(source);
                return false;
            } catch (const Exception& e) {
                // Another file system or an existing destination: the folder
                // goes entry by entry instead, which its item says; what
                // comes of each entry follows in items of their own.
                const auto* os = dynamic_cast<const OsError*>(&e);
                const QString why = os ? OsError(os->Errno()).Message() : e.Message();
                Thread->Log->Append(QStringLiteral("まとめて移動できません(") + why
                                    + QStringLiteral("): 中身を1件ずつ移動します"));
            }
        }
        if (moved)
            return false;
    }
    // A filtered walk makes a destination folder when the first file
    // arrives; one declined at its making is not entered, and the source
    // folder stays.
    if (!Dest.Enter(destination, MakeLikeSource(*Thread, find, source, destination), !Filters.Filtered())) {
        Kept.MarkParentOf(source);
        return false;
    }
    Thread->AddTotalSize(1);
    if (find.Attributes & platform::FILE_ATTRIBUTE_READONLY)
        Opened.push_back(source);
    return true;
}

void TDirMove::OnLeaveDir(const platform::FindData& find, QString& source)
{
    CheckWorkerCancel(*Thread);
    Dest.Leave([&](const platform::OpenFolder& folder) { Thread->KeepFolderTimes(find, folder); });
    platform::FindData now = find;
    if (!Opened.isEmpty() && Opened.last() == source) {
        Opened.removeLast();
        now.Attributes &= ~std::uint32_t(platform::FILE_ATTRIBUTE_READONLY);
    }
    if (!Thread->Options.NoMoveEmptyDir && !Kept.TakeIfKept(source))
        Kept.Done(*Thread, source, [&] {
            return Thread->DeleteDir(now, source, false, Thread->Options.ConfrictMode, Thread->LastAnswer, Here());
        });
    Thread->AddDoneSize(1);
}

bool TDirMove::OnUnlisted(const QString& source, const std::exception& e)
{
    // Never removed: what is inside was not seen, let alone moved.
    Kept.Mark(source);
    return PassOverUnlistedFolder(*Thread, source, e);
}
