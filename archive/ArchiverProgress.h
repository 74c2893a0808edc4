#pragma once
// One call into an archiver library run where the window stays alive, as a
// work of the window's own (foundation/WindowWork.h): on a thread of its
// own, while the GUI thread shows the progress window. The library's
// progress callback,
// registered on that thread, fills what the window shows (the entry, how
// many entries and bytes, how much of the archive is read), and the
// window's stop (its button, Esc) is the callback's answer; the library then
// ends the call, kArcErrStopped. The session's end (foundation/SessionEnd.h)
// is such a stop too. The call begins once the window first asks for its
// state; its caller waits for it: whatever the window answers, Run returns
// only once the call has ended.
//
// One work at a time. The window is modal, so no action of the user's
// begins another meanwhile; the window's other events run on (painting,
// timers, the logs, other jobs' ends), but no pane lists: a refresh that
// reaches a pane waits for the end of the work (foundation/ListingHold.h,
// held for the whole of Run), and a listing begun all the same finds its
// library busy (TArchiveListing: EListingBusy, the pane stays).
#include "platform/ArcProgress.h"

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

class TArchiver;

class ArchiverProgress {
public:
    // Runs call (which uses binding only) with binding's progress callback
    // registered on its thread; returns when it has ended: true when the
    // window or the session's end asked it to stop (it may have ended
    // first). An exception of call passes on.
    static bool Run(TArchiver& binding, const std::function<void()>& call);

    // The window's text: the entry on one line, the counts on the next, as
    // the library reported them when the window last looked (or first).
    QString Text() const;
    void Stop() { stop_ = true; }

private:
    static int Callback(const ArcProgress* progress, void* user);

    std::atomic<bool> stop_{false};
    // A library reports every entry; the window looks a few times a second.
    // A report is kept only when the window has looked since the last one
    // was, so that a listing of many entries costs a flag per entry rather
    // than a lock and a copy of its name.
    mutable std::atomic<bool> wanted_{true};
    mutable std::mutex lock_;
    QString entry_;
    ArcProgress last_{};
};
