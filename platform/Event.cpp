/*
 * A flag that threads wait on. Set and Reset change it under mutex_, Wait sleeps on cv_ until it
 * is set, and IsSet reads it without the lock.
 */
#include "platform/Event.h"

namespace platform {

Event::~Event()
{
    // Waits for a Set still inside its lock.
    std::lock_guard lock(mutex_);
}

void Event::Set()
{
    std::lock_guard lock(mutex_);
    set_ = true;
    if (manual_) cv_.notify_all(); else cv_.notify_one();
}

void Event::Reset()
{
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool Event::IsSet() const
{
    return set_.load(std::memory_order_acquire);
}

bool Event::Wait(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    const auto ready = [this] { return set_.load(std::memory_order_relaxed); };
    if (timeoutMs < 0) {
        cv_.wait(lock, ready);
    } else if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
        return false;
    }
    // Cleared while the lock is still held, so only this waiter consumes an automatic-reset
    // signal.
    if (!manual_) set_ = false;
    return true;
}

} // namespace platform
