/*
 * Runs one worker thread for a derived job thread. HandOver on the view's side stores a job and
 * sets jobPending_. Execute takes that job through TakeJob under mutex_, then walks its range one
 * entry per pass with NeedsWork and Work, looking for a newer job between entries. Progress
 * reaches window_ as a posted event carrying notifyCode_. Start must run after the derived object
 * is built, and Stop before its parts are destroyed, because Execute calls their virtual methods.
 */
#include "filelist/core/JobThread.h"

#include "foundation/AppEvents.h"

#include <QCoreApplication>
#include <chrono>

namespace kelnor {

TJobThread::TJobThread(QObject* window, QEvent::Type message, int notifyCode)
    : window_(window), message_(message), notifyCode_(notifyCode)
{
}

TJobThread::~TJobThread()
{
    // A second Stop returns at once, because after the join the thread is no longer joinable.
    Stop();
}

void TJobThread::Start()
{
    thread_ = std::thread([this] { Execute(); });
}

void TJobThread::Stop()
{
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        // The job event is set as well, so a Work call that breaks off on it returns and the join
        // below does not wait out a slow read.
        terminated_ = true;
        jobEvent_.Set();
        cv_.notify_all();
    }
    thread_.join();
}

void TJobThread::Post()
{
    if (QObject* w = window_.load())
        QCoreApplication::postEvent(w, new appevent::AppEvent(message_, static_cast<quintptr>(notifyCode_), 0));
}

void TJobThread::Execute()
{
    using Clock = std::chrono::steady_clock;
    FileData* const* pos = nullptr;
    FileData* const* end = nullptr;
    bool working = false;
    Clock::time_point lastPost;
    std::uint64_t count = 0;
    try {
        while (!terminated_) {
            bool taken = false;
            {
                std::unique_lock lock(mutex_);
                // Idle: wait for a job. Working: only a look, one entry per pass.
                if (!working) cv_.wait(lock, [this] { return jobPending_ || terminated_.load(); });
                if (terminated_) break;
                if (jobPending_) {
                    FileData* const* first = nullptr;
                    FileData* const* last = nullptr;
                    TakeJob(first, last);
                    if (first == last) {
                        working = false;
                    } else {
                        pos = first;
                        end = last;
                        lastPost = Clock::now();
                        count = 0;
                        working = true;
                    }
                    // Clearing jobPending_ and notifying releases HandOver's wait; from here the
                    // previous range is no longer touched.
                    jobPending_ = false;
                    jobEvent_.Reset();
                    taken = true;
                    cv_.notify_all();
                }
            }
            if (taken || !working) continue;
            while (pos != end && !NeedsWork(**pos)) ++pos;
            if (pos == end) {
                // A range in which no entry needed work posts nothing.
                if (count > 0) Post();
                working = false;
                continue;
            }
            if (!Work(**pos)) continue; // broken off: the new job is taken next pass
            ++count;
            ++done_;
            ++pos;
            const auto now = Clock::now();
            // With kProgressIntervalMs at 3000, entries that finish 1 s and 3.5 s after the job
            // was taken post only at 3.5 s.
            if (now - lastPost > std::chrono::milliseconds(kProgressIntervalMs)) {
                Post();
                lastPost = now;
            }
        }
    } catch (...) {
        // An error on one entry ends the thread quietly; the entries keep
        // what they had. ended_ below releases any hand-over waiting for it.
    }
    std::lock_guard lock(mutex_);
    ended_ = true;
    cv_.notify_all();
}

} // namespace kelnor
