/*
 * Keeps a stack of destination levels below the chosen folder, each Pending until made, then Held
 * or Failed with the exception it failed with. LevelOf lines the stack up with an entry's folder
 * by leaving levels that do not contain it, falling back to chosen_ when none remain. Ensure makes
 * a level on demand, making its Pending parents first, and then closes the parent's descriptor.
 * Leave pops the top level, gets the parent back through the child or through FindAgain, and can
 * remove the popped folder. Held, HeldOrNull and Prepare all go through LevelOf and then through
 * Ensure on the top level.
 */
#include "commands/HeldDestination.h"

#include "platform/NativeName.h"
#include "platform/PathParts.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <sys/stat.h>

// Example: levels /d/a and /d/a/b, destination /d/a/c.txt: folder /d/a is neither /d/a/b nor below
// it, so /d/a/b is left and the /d/a level is returned. A folder below the top level but not
// entered, such as /d/a/b/c, gives null.
HeldDestination::Level* HeldDestination::LevelOf(const QString& destination)
{
    const QString folder = platform::FolderPart(destination);
    // A folder the walk passed over without leaving it (one it could not
    // list) is left here.
    while (!levels_.empty() && levels_.back().Path != folder && !platform::IsBelow(folder, levels_.back().Path))
        Leave();
    if (!levels_.empty())
        return levels_.back().Path == folder ? &levels_.back() : nullptr;
    // A listed entry: its folder is the one the user chose, kept open while
    // the next listed entry goes there too.
    if (chosen_.Path != folder) {
        // Resetting drops the held descriptor and any Failed state, so a different chosen folder
        // is opened afresh.
        chosen_ = Level{};
        chosen_.Path = folder;
    }
    return &chosen_;
}

bool HeldDestination::Enter(const QString& destination, MakeFolder make, bool now)
{
    if (!LevelOf(destination))
        throw Exception(destination + QStringLiteral(": 移動先のフォルダが一覧と合いません"));
    Level level;
    level.Path = destination;
    level.Make = std::move(make);
    levels_.push_back(std::move(level));
    if (!now)
        return true;
    try {
        // A declined folder is popped as if it was never entered. Any other error is already
        // stored in the level by Ensure, so later calls to Held rethrow it.
        Ensure(int(levels_.size()) - 1, {}, {});
    } catch (const DeclinedError&) {
        levels_.pop_back();
        return false;
    } catch (...) {
        // Entered all the same: the steps inside meet the failure.
    }
    return true;
}

QString HeldDestination::Leave(const std::function<void(const platform::OpenFolder&)>& last, IfMade ifMade)
{
    if (levels_.empty())
        return {};
    Level& top = levels_.back();
    // Everything needed is copied out first, because pop_back destroys the Level that top refers
    // to.
    std::unique_ptr<platform::OpenFolder> folder = std::move(top.Folder);
    const bool throughLink = top.ThroughLink;
    const bool made = top.Now == Level::Held && top.Fresh;
    const platform::LookedEntry looked = top.Looked;
    const QString path = top.Path;
    const QString name = platform::LastPart(path);
    levels_.pop_back();
    // A level that is Pending or Failed has no descriptor, so there is nothing to hand to last and
    // nothing to remove.
    if (!folder)
        return {};
    if (last && !throughLink)
        last(*folder);
    const platform::OpenFolder* parentFolder = nullptr;
    if (levels_.empty()) {
        parentFolder = chosen_.Folder.get();
    } else {
        // The parent back through "..", while it is still the folder held.
        Level& parent = levels_.back();
        // Ensure dropped the parent's descriptor when it made the child. The parent is reopened
        // through the child, given its path and recorded identity, and on an OsError it is
        // searched for again from the chosen folder.
        if (parent.Now == Level::Held && !parent.Folder) {
            try {
                parent.Folder = folder->Parent(parent.Path, parent.Looked);
            } catch (const OsError&) {
                FindAgain(int(levels_.size()) - 1);
            }
        }
        parentFolder = parent.Folder.get();
    }
    // Removal happens only when the level was Held and Fresh (made by this walk), RemoveEmpty was
    // asked for, and the parent is open to remove it from.
    if (ifMade != IfMade::RemoveEmpty || !made || !parentFolder)
        return {};
    folder.reset();
    // Only the folder made, and only while empty: the system refuses the
    // removal of one that holds anything.
    const std::string n = platform::ToNativeName(name);
    struct stat st {};
    // The name is checked without following a link against the identity recorded at making, so a
    // swapped entry is left alone. AT_REMOVEDIR fails on a folder that is not empty, and only a
    // removal that succeeded returns the path.
    if (::fstatat(parentFolder->Fd(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && platform::IsSameEntry(st, looked)
        && ::unlinkat(parentFolder->Fd(), n.c_str(), AT_REMOVEDIR) == 0)
        return path;
    return {};
}

void HeldDestination::FindAgain(int i)
{
    try {
        const platform::OpenFolder* at = &Ensure(-1, {}, {});
        std::unique_ptr<platform::OpenFolder> found;
        // Each opened folder only lives until the next one is opened from it. If any step fails or
        // does not match, only level i is marked Failed, not the levels in between.
        for (int j = 0; j <= i; ++j) {
            const Level& level = levels_[size_t(j)];
            found = platform::OpenFolder::ToWriteIn(*at, platform::LastPart(level.Path), level.Path, level.ThroughLink);
            if (!platform::IsSameEntry(found->Looked(), level.Looked))
                throw platform::ChangedEntryError(level.Path);
            at = found.get();
        }
        levels_[size_t(i)].Folder = std::move(found);
    } catch (const Exception&) {
        // Moved away or swapped: nothing more goes into it.
        Level& lost = levels_[size_t(i)];
        lost.Now = Level::Failed;
        lost.Error = std::make_exception_ptr(platform::ChangedEntryError(lost.Path));
    }
}

const platform::OpenFolder& HeldDestination::Ensure(int i, const std::function<void()>& beforeMaking,
                                                    const MakeChosen& makeChosen)
{
    if (i < 0) {
        if (chosen_.Now == Level::Failed)
            std::rethrow_exception(chosen_.Error);
        if (!chosen_.Folder) {
            try {
                try {
                    chosen_.Folder = std::make_unique<platform::OpenFolder>(chosen_.Path, true);
                } catch (const OsError& e) {
                    // Only a missing folder with makeChosen given is made and then opened again.
                    // Every other failure goes to the catch below.
                    if (e.Errno() != ENOENT || !makeChosen)
                        throw;
                    makeChosen(chosen_.Path);
                    chosen_.Folder = std::make_unique<platform::OpenFolder>(chosen_.Path, true);
                }
                chosen_.Now = Level::Held;
            } catch (...) {
                // The failure is kept, so every later Ensure(-1) rethrows it and does not try
                // again.
                chosen_.Now = Level::Failed;
                chosen_.Error = std::current_exception();
                throw;
            }
        }
        return *chosen_.Folder;
    }
    Level& level = levels_[size_t(i)];
    if (level.Now == Level::Failed)
        std::rethrow_exception(level.Error);
    if (level.Now == Level::Held) {
        // A Held level with no descriptor is a parent that was closed after its child was made.
        // FindAgain reopens it or marks it Failed.
        if (!level.Folder)
            FindAgain(i);
        if (level.Now == Level::Failed)
            std::rethrow_exception(level.Error);
        return *level.Folder;
    }
    // Its parent first: a filtered walk makes the folders on the way top down.
    if (i > 0 && levels_[size_t(i - 1)].Now == Level::Pending)
        Ensure(i - 1, beforeMaking, makeChosen);
    if (beforeMaking)
        beforeMaking();
    try {
        platform::FolderTaken taken = platform::FolderTaken::Made;
        // The parent given to Make has no beforeMaking, because that has already been called for
        // this level. For level 0 it opens chosen_, using makeChosen.
        level.Folder = level.Make([&]() -> const platform::OpenFolder& { return Ensure(i - 1, {}, makeChosen); }, taken);
        level.Looked = level.Folder->Looked();
        level.Now = Level::Held;
        level.Fresh = taken == platform::FolderTaken::Made;
        level.ThroughLink = taken == platform::FolderTaken::Link;
        // Make is cleared whatever the outcome, so a folder is never made twice.
        level.Make = nullptr;
    } catch (...) {
        level.Now = Level::Failed;
        level.Error = std::current_exception();
        level.Make = nullptr;
        throw;
    }
    // Only the innermost folder stays open; its parent comes back through it.
    if (i > 0)
        levels_[size_t(i - 1)].Folder.reset();
    return *level.Folder;
}

void HeldDestination::Prepare(const QString& destination, const std::function<void()>& beforeMaking,
                              const MakeChosen& makeChosen)
{
    if (!LevelOf(destination))
        return;
    bool first = true;
    const auto once = [&] {
        if (first && beforeMaking)
            beforeMaking();
        first = false;
    };
    try {
        // Failures stay stored in their level, and Held rethrows them to the step that needs the
        // folder.
        Ensure(int(levels_.size()) - 1, once, makeChosen);
    } catch (...) {
        // Held() gives it to the step.
    }
}

const platform::OpenFolder& HeldDestination::Held(const QString& destination)
{
    if (!LevelOf(destination))
        throw Exception(destination + QStringLiteral(": 移動先のフォルダが一覧と合いません"));
    return Ensure(int(levels_.size()) - 1, {}, {});
}

const platform::OpenFolder* HeldDestination::HeldOrNull(const QString& destination)
{
    try {
        return &Held(destination);
    } catch (...) {
        return nullptr;
    }
}

bool HeldDestination::InFreshFolder(const QString& destination) const
{
    // Only the innermost level is checked, and only when the destination lies directly in it.
    return !levels_.empty() && levels_.back().Now == Level::Held && levels_.back().Fresh
           && levels_.back().Path == platform::FolderPart(destination);
}

platform::LookedEntry HeldDestination::MadeFolder(const QString& folder) const
{
    for (const Level& level : levels_)
        if (level.Path == folder && level.Now == Level::Held && level.Fresh)
            return level.Looked;
    return {};
}

HeldDestination::IfMade LeavesUnlisted(QString& unlisted, const QString& leaving)
{
    // unlisted is always cleared. Example: unlisted /s/a and leaving /s/a gives RemoveEmpty, while
    // leaving /s/b gives Keep and still clears /s/a.
    return std::exchange(unlisted, QString()) == leaving ? HeldDestination::IfMade::RemoveEmpty
                                                         : HeldDestination::IfMade::Keep;
}
