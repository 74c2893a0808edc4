#include "foundation/WindowWork.h"

#include "foundation/ListingHold.h"
#include "foundation/SessionEnd.h"
#include "foundation/UserQuestions.h"
#include "platform/Event.h"

#include <atomic>
#include <exception>
#include <thread>

bool RunWindowWork(const WindowWork& work)
{
    // Released last, once the work has ended: the panes that waited list then.
    const HeldListings held;
    std::atomic<int> state{ThreadRunning};
    bool stopped = false;
    platform::Event ended;
    std::exception_ptr error;
    const auto stop = [&] {
        stopped = true;
        work.Stop();
    };
    const auto body = [&] {
        try {
            work.Run();
        } catch (...) {
            error = std::current_exception();
        }
        state = ThreadEnded;
        ended.Set();
    };
    std::thread worker;
    const auto begin = [&] {
        if (!worker.joinable())
            worker = std::thread(body);
    };
    ThreadProgressWatch watch;
    watch.State = [&] {
        begin();
        // The session's end stops the work as the window's stop does.
        if (SessionEnding() && !stopped)
            stop();
        return state.load();
    };
    watch.Stop = stop;
    watch.Progress = work.Progress;
    watch.Wait = [&](int ms) {
        begin();
        return ended.Wait(ms);
    };
    try {
        Questions().ShowWorkProgress(watch);
    } catch (...) {
        // The work must not outlive what it works on.
        stop();
        begin();
        worker.join();
        throw;
    }
    // A window that closed before the end asked for the stop already, or
    // was one that did not wait: the work ends first. One that never looked
    // lets it run.
    if (worker.joinable() && state.load() != ThreadEnded && !stopped)
        stop();
    begin();
    worker.join();
    if (error)
        std::rethrow_exception(error);
    return stopped;
}
