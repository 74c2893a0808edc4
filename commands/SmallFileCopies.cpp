#include "commands/SmallFileCopies.h"

#include "commands/LocalFileSteps.h"
#include "commands/OperationEnd.h"
#include "foundation/Messages.h"
#include "platform/CopyProgress.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/MadeFile.h"
#include "platform/NativeName.h"
#include "platform/PendingTarget.h"
#include "platform/SpreadWork.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace {

// Copies in flight per helper: enough that a helper never waits for the
// walk, few enough that a failure has little to undo.
constexpr std::size_t kPerHelper = 8;
// Files queued before an idle helper is woken.
constexpr std::size_t kWakeBatch = 4;

const QString kChangedMeanwhile = QStringLiteral("コピーの後に変更されたため、削除せずに残しました");

} // namespace

struct SmallFileCopies::Slot {
    enum Outcome { Copied, NotNew, NotStarted, Failed };
    SmallFileCopies* Owner;
    platform::FindData Find;
    QString Source;
    QString Destination;
    std::shared_ptr<const platform::OpenFolder> Folder; // of Destination
    std::shared_ptr<const platform::OpenFolder> SourceFolder; // of Source, or null
    qsizetype NameAt = 0;                               // its name in Destination
    // Written by the helper before Done is set under the mutex.
    Outcome Result = NotStarted;
    platform::FileIdentity Made; // when Copied
    QString Warning;
    std::exception_ptr Error;
    bool Done = false;
};

SmallFileCopies::SmallFileCopies(TLocalFileOperationThread& worker, OrdinaryCopy ordinary, FillingHook filling)
    : worker_(worker), ordinary_(std::move(ordinary)), filling_(std::move(filling))
{
}

SmallFileCopies::~SmallFileCopies()
{
    Undo();
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : helpers_)
        t.join();
}

bool SmallFileCopies::StartHelpers()
{
    if (!helpers_.empty() || noHelpers_)
        return !noHelpers_;
    // Started from the worker thread, so that they run with its rights.
    const unsigned count = platform::SpreadThreads();
    for (unsigned i = 0; i < count; ++i) {
        try {
            helpers_.emplace_back(&SmallFileCopies::HelperLoop, this);
        } catch (const std::system_error&) {
            break;
        }
    }
    noHelpers_ = helpers_.empty();
    maxInFlight_ = helpers_.size() * kPerHelper;
    return !noHelpers_;
}

bool SmallFileCopies::TryAdd(const platform::FindData& find, const QString& source, const QString& destination,
                             const platform::OpenFolder& destinationIn, bool inFreshFolder,
                             const platform::OpenFolder* sourceIn)
{
    if (find.IsDirectory() || find.IsSymLink() || find.Gone || find.Size > MaxSize || worker_.IFOperation)
        return false;
    if (inFlight_.contains(source) || inFlight_.contains(destination))
        return false;
    const qsizetype slash = destination.lastIndexOf(u'/');
    if (slash < 0)
        return false;
    platform::FindData existing;
    if (!inFreshFolder && platform::GetFindDataAt(destinationIn.Fd(), destination.mid(slash + 1), existing))
        return false;
    // The walk closes its own on the way to the next folder.
    std::shared_ptr<const platform::OpenFolder> folder = platform::KeepCopy(destinationIn, folder_);
    if (!folder)
        return false;
    std::shared_ptr<const platform::OpenFolder> sourceFolder;
    // The walk closes its own on the way to the next folder.
    if (sourceIn && !(sourceFolder = platform::KeepCopy(*sourceIn, sourceFolder_)))
        return false;
    // The helpers start with the second file: a single file is copied by
    // the worker itself when it is settled, without threads to start.
    if (!slots_.empty() && !StartHelpers())
        return false;
    while (SettleFront(false)) {
    }
    if (!helpers_.empty() && slots_.size() >= maxInFlight_) {
        // Full: wait for a few to end at once rather than one by one, which
        // would wake the worker once per file.
        WaitFor(slots_[maxInFlight_ / 4 - 1].get());
        while (SettleFront(slots_.size() >= maxInFlight_)) {
        }
    }
    worker_.SetStatusText(find.Name, true);
    auto slot = std::make_unique<Slot>();
    slot->Owner = this;
    slot->Find = find;
    slot->Source = source;
    slot->Destination = destination;
    slot->Folder = std::move(folder);
    slot->SourceFolder = std::move(sourceFolder);
    slot->NameAt = slash + 1;
    inFlight_.insert(source);
    inFlight_.insert(destination);
    {
        std::lock_guard lock(mutex_);
        queued_.push_back(slot.get());
    }
    slots_.push_back(std::move(slot));
    Wake(false);
    return true;
}

void SmallFileCopies::Wake(bool all)
{
    // A wake-up is a system call and a thread switch: an idle helper is
    // woken for a few queued files at once, and all of them before the
    // worker waits.
    bool wake;
    {
        std::lock_guard lock(mutex_);
        wake = idle_ > 0 && !queued_.empty() && (all || queued_.size() >= kWakeBatch);
    }
    if (!wake)
        return;
    if (all)
        work_.notify_all();
    else
        work_.notify_one();
}

void SmallFileCopies::WaitFor(Slot* slot)
{
    Wake(true);
    for (;;) {
        Slot* job = nullptr;
        {
            std::unique_lock lock(mutex_);
            if (slot->Done)
                return;
            if (queued_.empty()) {
                awaited_ = slot;
                ended_.wait(lock, [&] { return slot->Done; });
                awaited_ = nullptr;
                return;
            }
            // Rather than sleep, the worker copies a queued file itself: on
            // a busy machine a thread that sleeps waits for a core again.
            job = queued_.front();
            queued_.pop_front();
        }
        Copy(*job);
        std::lock_guard lock(mutex_);
        job->Done = true;
    }
}

void SmallFileCopies::Finish()
{
    while (SettleFront(true)) {
    }
}

bool SmallFileCopies::SettleFront(bool wait)
{
    if (slots_.empty())
        return false;
    Slot& front = *slots_.front();
    {
        std::unique_lock lock(mutex_);
        if (!front.Done && !wait)
            return false;
    }
    WaitFor(&front);
    const std::unique_ptr<Slot> slot = std::move(slots_.front());
    slots_.pop_front();
    inFlight_.remove(slot->Source);
    inFlight_.remove(slot->Destination);
    try {
        switch (slot->Result) {
        case Slot::Copied:
            worker_.Log->BeginItem(QStringLiteral("CopyFile"), slot->Find.Name);
            worker_.Log->Success();
            worker_.LogWarning(slot->Destination, slot->Warning);
            break;
        case Slot::NotNew:
            ordinary_(slot->Find, slot->Source, slot->Destination, slot->SourceFolder.get(), slot->Folder.get());
            break;
        case Slot::NotStarted:
            // Stopped before its turn, as the walk stops at its next entry.
            throw Exception(msg::AbortAll);
        case Slot::Failed:
            worker_.Log->BeginItem(QStringLiteral("CopyFile"), slot->Find.Name);
            std::rethrow_exception(slot->Error);
        }
    } catch (const DeclinedError& e) {
        // The program's own refusal: that file alone fails, the rest stay.
        FailDeclinedItem(worker_, e);
    } catch (...) {
        Undo();
        throw;
    }
    return true;
}

void SmallFileCopies::Undo()
{
    if (slots_.empty())
        return;
    abort_ = true;
    for (const auto& s : slots_)
        WaitFor(s.get());
    for (const auto& s : slots_) {
        if (s->Result != Slot::Copied)
            continue;
        const std::string name = platform::ToNativeName(s->Destination.mid(s->NameAt));
        if (platform::RemoveMadeFile(s->Folder->Fd(), name.c_str(), s->Made) != platform::MadeFileRemoval::Changed)
            continue;
        // Saved or changed by someone else since it was copied: theirs now.
        try {
            worker_.LogWarning(s->Destination, kChangedMeanwhile);
        } catch (...) {
            // Undo also runs on the way out of a failure; the file stays either way.
        }
    }
    slots_.clear();
    inFlight_.clear();
    abort_ = false;
}

void SmallFileCopies::HelperLoop()
{
    for (;;) {
        Slot* slot = nullptr;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            work_.wait(lock, [&] { return stop_ || !queued_.empty(); });
            --idle_;
            if (queued_.empty())
                return;
            slot = queued_.front();
            queued_.pop_front();
        }
        Copy(*slot);
        bool awaited;
        {
            std::lock_guard lock(mutex_);
            slot->Done = true;
            awaited = awaited_ == slot;
        }
        if (awaited)
            ended_.notify_one();
    }
}

void SmallFileCopies::Copy(Slot& slot)
{
    if (abort_ || worker_.IsCancelled())
        return; // NotStarted
    try {
        slot.Result = platform::CopyFileToNewName(slot.Source, *slot.Folder, slot.Destination.mid(slot.NameAt),
                                                  &Progress, &slot, slot.Made, &slot.Warning, slot.SourceFolder.get())
                          ? Slot::Copied
                          : Slot::NotNew;
    } catch (...) {
        slot.Error = std::current_exception();
        slot.Result = Slot::Failed;
    }
}

std::uint32_t SmallFileCopies::Progress(std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::uint32_t,
                                        std::uint32_t reason, int, int, void* data)
{
    const auto* slot = static_cast<const Slot*>(data);
    const SmallFileCopies* self = slot->Owner;
    if (reason == platform::CALLBACK_STREAM_SWITCH && self->filling_ && !self->filling_(slot->Destination))
        return platform::PROGRESS_CANCEL;
    return self->abort_ || self->worker_.IsCancelled() ? platform::PROGRESS_CANCEL : platform::PROGRESS_CONTINUE;
}
