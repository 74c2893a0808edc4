#include "commands/FileDelete.h"

#include "commands/CopyConflict.h"
#include "commands/FileCopy.h"
#include "commands/FolderPrefetch.h"
#include "commands/OperationQueue.h"
#include "foundation/AppLogs.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "foundation/ModalResult.h"
#include "platform/OpenFolder.h"

#include <optional>

namespace {

// Where the remembered answer deletes every read-only entry without asking.
bool DeletesAnyway(const TFileDelete& thread)
{
    return thread.LastAnswer == mr::YesToAll && thread.Options.ConfrictMode == ConfrictDeleteForce;
}

// Thrown once the answer is to delete anyway: the rest of the look can
// change nothing.
struct NothingMoreToKeep {};

// The look before a folder goes to the trash whole (TrashAnswers): reads
// kinds and modes only, ahead on other threads, and asks about each
// read-only entry as the walk would.
class TReadOnlyLook : public TDirSearchWin {
public:
    TReadOnlyLook(TFileDelete& thread, TrashAnswers& answers) : Thread(thread), Answers(answers)
    {
        Delimiter = u'/';
        NamesAndSizes = true;
        FilePaths = false;
        OwnPrefetch = std::make_unique<TFolderPrefetch>(NamesAndSizes);
        Prefetch = OwnPrefetch.get();
    }

    // Set where the look ended for the operation (a stop, a cancelled
    // question), not for a folder it could not read.
    bool Ended = false;
    // The folders entered, outermost first.
    std::vector<TrashAnswers::Key> Folders;

    // Something below every folder entered stays, or is not known.
    void MarkKept()
    {
        for (auto it = Folders.rbegin(); it != Folders.rend(); ++it) {
            TrashAnswers::Verdict& v = Answers.Verdicts[*it];
            if (v.HoldsKept)
                break; // and so do the ones above it
            v.HoldsKept = true;
        }
    }

protected:
    void OnFile(const platform::FindData& find, const QString&) override
    {
        Check();
        if ((find.Attributes & platform::FILE_ATTRIBUTE_READONLY) && !Decide(find))
            MarkKept();
    }

    bool OnEnterDir(const platform::FindData& find, const QString&) override
    {
        Check();
        Thread.SetStatusText(find.Name, true);
        const TrashAnswers::Key key = TrashAnswers::KeyOf(find);
        if ((find.Attributes & platform::FILE_ATTRIBUTE_READONLY) && !find.IsSymLink() && !Decide(find)) {
            // Kept whole with what it holds, which is then never asked about.
            MarkKept();
            Answers.Verdicts[key].Looked = true;
            return false;
        }
        TrashAnswers::Verdict& v = Answers.Verdicts[key];
        v.Looked = true;
        v.HoldsKept = false;
        Folders.push_back(key);
        return true;
    }

    void OnLeaveDir(const platform::FindData&, const QString&) override { Folders.pop_back(); }

    bool OnUnlisted(const QString&, const std::exception&) override
    {
        // Entered, so it is the innermost folder: it, and the ones above it,
        // are walked, and the walk meets the same failure.
        MarkKept();
        return true;
    }

private:
    void Check()
    {
        try {
            Thread.CheckStop(msg::AbortAll);
        } catch (...) {
            Ended = true;
            throw;
        }
    }

    // The read-only question as the walk's step asks it, its answer kept for
    // the walk where one was asked: true deletes.
    bool Decide(const platform::FindData& find)
    {
        // Kept for all: not asked, nor noted.
        if (Thread.LastAnswer == mr::YesToAll && Thread.Options.ConfrictMode == ConfrictDeleteNothing)
            return false;
        ConflictDecision d;
        try {
            d = CheckDeleteReadOnly(find, RememberedChoice{Thread.Options.ConfrictMode, Thread.LastAnswer}, Thread);
        } catch (...) {
            Ended = true;
            throw;
        }
        Thread.Options.ConfrictMode = d.Choice.ConfrictMode;
        Thread.LastAnswer = d.Choice.LastAnswer;
        if (d.Action == ConflictAction::AbortAll) {
            // Cancelled, or a remembered choice that is neither: nothing of
            // the folder has gone yet, and the failure names the entry.
            Ended = true;
            Thread.Log->BeginItem(dirsearch::IsWalkableFolder(find.Attributes) ? QStringLiteral("DelDir")
                                                                               : QStringLiteral("DelFile"),
                                  find.Name);
            throw Exception(msg::AbortAll);
        }
        const bool deletes = d.Action == ConflictAction::GoAhead;
        Answers.Verdicts[TrashAnswers::KeyOf(find)].Answer = deletes ? 1 : 0;
        if (deletes && DeletesAnyway(Thread))
            throw NothingMoreToKeep{};
        return deletes;
    }

    TFileDelete& Thread;
    TrashAnswers& Answers;
    std::unique_ptr<TFolderPrefetch> OwnPrefetch;
};

} // namespace

std::size_t TrashAnswers::KeyHash::operator()(const Key& k) const
{
    std::size_t h = std::hash<std::uint64_t>()(std::uint64_t(k.Inode));
    h ^= std::hash<std::uint64_t>()(std::uint64_t(k.Device)) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<std::int64_t>()(std::int64_t(k.StatusChanged.tv_nsec)) + (h << 6) + (h >> 2);
    return h;
}

TrashAnswers::Key TrashAnswers::KeyOf(const platform::FindData& find)
{
    return Key{find.Looked.Device, find.Looked.Inode, find.Looked.StatusChanged};
}

bool TrashAnswers::MustEnter(TFileDelete& thread, const platform::FindData& find, const QString& path)
{
    const Key key = KeyOf(find);
    if (const auto it = Verdicts.find(key); it != Verdicts.end() && it->second.Looked)
        return it->second.HoldsKept;
    if (DeletesAnyway(thread))
        return false;
    TReadOnlyLook look(thread, *this);
    try {
        look.WalkList(QStringList{path});
    } catch (const NothingMoreToKeep&) {
        // What was kept before the answer still keeps its folders.
    } catch (...) {
        if (look.Ended)
            throw;
        // A folder it could not read: the walk meets that itself.
        look.MarkKept();
    }
    const auto it = Verdicts.find(key);
    return it == Verdicts.end() || !it->second.Looked || it->second.HoldsKept;
}

bool TrashAnswers::WithAnswer(TFileDelete& thread, const platform::FindData& find,
                              const std::function<bool(int& confrictMode, int& lastAnswer)>& step) const
{
    if (find.Attributes & platform::FILE_ATTRIBUTE_READONLY) {
        if (const auto it = Verdicts.find(KeyOf(find)); it != Verdicts.end() && it->second.Answer >= 0) {
            // Given already: the step takes it as remembered.
            int mode = it->second.Answer ? ConfrictDeleteForce : ConfrictDeleteNothing;
            int answer = mr::YesToAll;
            return step(mode, answer);
        }
    }
    return step(thread.Options.ConfrictMode, thread.LastAnswer);
}

TFileDelete::TFileDelete(const QStringList& sources, const FindCriteria* criteria, const DeleteOptions* options,
                         int lastAnswer, bool recycle)
    : TWalkOperationThread(recycle ? QStringLiteral("DelDustBox") : QStringLiteral("Del"), CurrentOperationContext()), Sources(sources),
      LastAnswer(lastAnswer), Criteria(criteria ? *criteria : DefaultOperationCriteria),
      Options(options ? *options : DefaultDeleteOptions), notify_(EndNotification::FromContext(Context()))
{
}

TFileDelete::~TFileDelete()
{
    TerminateAndWait();
}

void TFileDelete::Execute()
{
    RunWalk(notify_, 1, [this] {
        QString name;
        GetOperationName(name);
        TDirDelete walker(this, name != QLatin1String("Del"));
        try {
            walker.WalkList(Sources);
        } catch (...) {
            walker.PutBackModes();
            throw;
        }
    });
}

TDirDelete::TDirDelete(TFileDelete* thread, bool recycle) : Recycle(recycle), Thread(thread), Filters(thread->Criteria)
{
    Delimiter = u'/';
    Thread->AddTotalSize(1);
    WriteOptionLine(FindCriteria::ToText(&Thread->Criteria), DeleteOptions::ToText(&Thread->Options));
}

TDirDelete::~TDirDelete()
{
    Thread->AddDoneSize(1);
}

void TDirDelete::OnFile(const platform::FindData& find, const QString& path)
{
    Thread->CheckStop(msg::AbortAll);
    if (!Kept.Passes(Filters.FilePasses(find.Name), path))
        return;
    // A file the read-only answer keeps keeps its folder, as a filter's does.
    Kept.Done(*Thread, path, [&] {
        return Answers.WithAnswer(*Thread, find, [&](int& mode, int& answer) {
            return Thread->DeleteFile(find, path, Recycle, mode, answer, Here());
        });
    });
}

bool TDirDelete::OnEnterDir(const platform::FindData& find, const QString& path)
{
    Thread->CheckStop(msg::AbortAll);
    if (!Kept.Passes(Filters.DirPasses(find.Name), path))
        return false;
    // With nothing to leave behind, a folder goes to the trash whole: one
    // entry there, restored as the folder it was.
    if (Recycle && !Filters.Filtered() && !Thread->Options.NoDelEmptyDir && !Answers.MustEnter(*Thread, find, path)) {
        Kept.Done(*Thread, path, [&] {
            return Answers.WithAnswer(*Thread, find, [&](int& mode, int& answer) {
                return Thread->TrashDir(find, path, mode, answer, Here());
            });
        });
        return false;
    }
    bool cleared = false;
    if (!Kept.Done(*Thread, path, [&] {
            return Answers.WithAnswer(*Thread, find, [&](int& mode, int& answer) {
                return Thread->OpenReadOnlyFolder(find, path, mode, answer, Here(), &cleared);
            });
        }))
        return false;
    if ((find.Attributes & platform::FILE_ATTRIBUTE_READONLY) && !find.IsSymLink())
        Unlocked.Push(find, path, cleared);
    Thread->AddTotalSize(1);
    return true;
}

void TDirDelete::OnLeaveDir(const platform::FindData& find, const QString& path)
{
    Thread->CheckStop(msg::AbortAll);
    const auto remove = [&](const platform::FindData& now, bool pushed) {
        // In the trash it keeps the mode it had.
        std::optional<platform::HeldFolderMode> held;
        if (pushed && Recycle)
            held.emplace(Here(), path, find.Looked);
        if (!Thread->DeleteDir(now, path, Recycle, Thread->Options.ConfrictMode, Thread->LastAnswer, Here()))
            return false;
        if (held)
            UnlockedFolders::PutBack(*Thread, *held, path, find.Mode & 07777);
        return true;
    };
    Unlocked.LeaveEmptied(*Thread, path, Here(), find, Thread->Options.NoDelEmptyDir, Kept, remove);
    Thread->AddDoneSize(1);
}

void TDirDelete::PutBackModes()
{
    Unlocked.PutBackAll(*Thread);
}

bool TDirDelete::OnUnlisted(const QString& path, const std::exception& e)
{
    // Never removed: what is inside was not seen.
    Kept.Mark(path);
    return PassOverUnlistedFolder(*Thread, path, e);
}
