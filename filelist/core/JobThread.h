#pragma once
// The common loop of the view's job threads (icons, executable metadata).
// The view hands a job (its folder and a range of its display order) over
// and waits until the thread has taken it; after that the thread no longer
// touches the entries of the previous job. The thread works one entry per
// pass and looks for a new job between entries.
#include "filelist/core/FileData.h"
#include "platform/Event.h"

#include <QEvent>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace kelnor {

class TJobThread {
public:
    virtual ~TJobThread();
    TJobThread(const TJobThread&) = delete;
    TJobThread& operator=(const TJobThread&) = delete;

    // The thread has left its loop (stopped, or ended on an error).
    bool HasEnded() const { return ended_.load(); }
    // Entries finished since the thread started (tests watch progress with it).
    std::uint64_t EntriesDone() const { return done_.load(); }

    // Progress messages are posted at most this often while a job runs.
    static constexpr unsigned kProgressIntervalMs = 3000;

protected:
    TJobThread(QObject* window, QEvent::Type message, int notifyCode);
    // Starts the loop; the derived constructor calls it last.
    void Start();
    // Ends the loop and joins; the derived destructor calls it first.
    void Stop();

    // Stores a job and returns once the thread has taken it, or at once when
    // the thread has ended (a thread that died on an error takes nothing and
    // touches nothing any more). store runs under the hand-over lock.
    template <typename Store>
    void HandOver(Store store)
    {
        std::unique_lock lock(mutex_);
        store();
        jobPending_ = true;
        jobEvent_.Set();
        cv_.notify_all();
        cv_.wait(lock, [this] { return !jobPending_ || ended_.load(); });
    }

    // The job event, signalled while a job waits to be taken; passed to
    // readers that can break off a slow read.
    const platform::Event& JobEvent() const { return jobEvent_; }

    // Thread side, all called on the worker thread.
    // Copies the job fields into the thread's own; called under the
    // hand-over lock. Returns the range of the new job.
    virtual void TakeJob(FileData* const*& first, FileData* const*& last) = 0;
    virtual bool NeedsWork(const FileData& entry) = 0;
    // Does the thread's work on one entry; false when it was broken off by
    // a waiting job (the entry stays pending).
    virtual bool Work(FileData& entry) = 0;

private:
    void Execute();
    void Post();

    std::atomic<QObject*> window_;
    const QEvent::Type message_;
    const int notifyCode_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool jobPending_ = false;
    platform::Event jobEvent_{true, false};
    std::atomic<bool> terminated_{false};
    std::atomic<bool> ended_{false};
    std::atomic<std::uint64_t> done_{0};
    std::thread thread_;
};

} // namespace kelnor
