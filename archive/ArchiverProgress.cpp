#include "archive/ArchiverProgress.h"

#include "archive/Archiver.h"
#include "filelist/core/FormatFileSize.h"
#include "foundation/SessionEnd.h"
#include "foundation/WindowWork.h"

namespace {

QString Percent(std::uint64_t done, std::uint64_t total)
{
    return QString::number(std::min<std::uint64_t>(done, total) * 100 / total) + u'%';
}

} // namespace

bool ArchiverProgress::Run(TArchiver& binding, const std::function<void()>& call)
{
    ArchiverProgress progress;
    WindowWork work;
    work.Run = [&] {
        const bool reports = binding.SetProgressCallback(&ArchiverProgress::Callback, &progress);
        struct Unregister {
            TArchiver& binding;
            bool reports;
            ~Unregister()
            {
                if (reports)
                    binding.SetProgressCallback(nullptr, nullptr);
            }
        } unregister{binding, reports};
        call();
    };
    work.Stop = [&progress] { progress.Stop(); };
    work.Progress = [&progress] { return progress.Text(); };
    const bool asked = RunWindowWork(work);
    return asked || progress.stop_.load();
}

int ArchiverProgress::Callback(const ArcProgress* progress, void* user)
{
    auto* self = static_cast<ArchiverProgress*>(user);
    // A record shorter than ours comes from a library of another kind: only
    // the answer goes back.
    if (progress != nullptr && progress->size >= sizeof(ArcProgress)
        && self->wanted_.load(std::memory_order_relaxed) && self->wanted_.exchange(false)) {
        const std::lock_guard<std::mutex> guard(self->lock_);
        // The name of the entry the work is on, whatever changed.
        self->entry_ = progress->entry != nullptr ? QString::fromUtf16(progress->entry) : QString();
        self->last_ = *progress;
        self->last_.entry = nullptr; // valid during the call only
    }
    // The session's end stops the work as the window's stop does.
    if (SessionEnding())
        self->stop_ = true;
    return self->stop_.load() ? 1 : 0;
}

QString ArchiverProgress::Text() const
{
    wanted_ = true;
    const std::lock_guard<std::mutex> guard(lock_);
    QString entry = entry_;
    if (last_.entrySize > 0)
        entry += QStringLiteral("  ") + Percent(last_.entryDone, last_.entrySize);
    // A listing reads headers only: no bytes to tell.
    QString counts = QStringLiteral("%1 件").arg(last_.entries);
    if (last_.bytes > 0)
        counts += QStringLiteral("  ") + kelnor::FormatFileSize(last_.bytes) + u'B';
    if (last_.archiveSize > 0)
        counts += QStringLiteral("  (全体 ") + Percent(last_.archiveDone, last_.archiveSize) + u')';
    return entry + u'\n' + counts;
}
