#pragma once
// The Windows event object: manual or automatic reset, wait with a timeout.
// A thread that sees the event set (Wait or IsSet) may destroy it at once:
// Set signals under the lock, and the destructor takes the lock, so Set has
// returned from its last touch of the event before the event goes.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

class Event {
public:
    explicit Event(bool manualReset = true, bool initialState = false)
        : manual_(manualReset), set_(initialState) {}
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // Signalled now (does not consume an automatic-reset event).
    bool IsSet() const;
    // Waits up to timeoutMs (negative: for ever); true when signalled.
    // An automatic-reset event is reset by the wait that sees it.
    bool Wait(int timeoutMs = -1);

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    const bool manual_;
    // Written under mutex_; read without it by IsSet, which workers call
    // once per entry.
    std::atomic<bool> set_;
};

} // namespace platform
