#pragma once
// A FIFO where the program expects a file, which it must refuse at once.
// Should it open the FIFO and wait for a writer instead, the trap lets it
// through after a time limit (a writer opens and closes, so the reader meets
// the end), and the test fails on the time taken rather than hanging.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class FifoTrap {
public:
    explicit FifoTrap(std::string path, std::chrono::milliseconds limit = std::chrono::milliseconds(3000))
        : path_(std::move(path)), made_(::mkfifo(path_.c_str(), 0644) == 0), watch_([this, limit] { Watch(limit); })
    {
    }
    ~FifoTrap()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        watch_.join();
    }
    FifoTrap(const FifoTrap&) = delete;
    FifoTrap& operator=(const FifoTrap&) = delete;

    bool Made() const { return made_; }
    // A reader was still waiting on the FIFO when the limit ran out.
    bool Waited() const { return waited_; }

private:
    void Watch(std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, limit, [this] { return done_; }))
            return;
        // From here on every reader that waits is let through, until the end.
        while (!done_) {
            const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                waited_ = true;
                ::close(writer);
            }
            wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return done_; });
        }
    }

    std::string path_;
    bool made_;
    std::atomic<bool> waited_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread watch_;
};
