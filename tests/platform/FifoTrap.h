#pragma once
// A FIFO where the program expects a file, which it must refuse at once.
// Should it open the FIFO and wait for a writer instead, the trap lets it
// through after a time limit (a writer opens and closes, so the reader meets
// the end), and the test fails on the time taken rather than hanging.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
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

// A FIFO with a writer waiting in it for a reader, as a program that writes
// its output into a named FIFO does. A reader that opens the FIFO, even only
// to refuse it, lets the writer go, and when it closes at once the writer's
// first write kills it with SIGPIPE. The writer is a child process that says
// through a pipe of its own when its open has returned.
class FifoWithWriter {
public:
    explicit FifoWithWriter(std::string path) : path_(std::move(path))
    {
        int report[2];
        if (::mkfifo(path_.c_str(), 0644) != 0 || ::pipe2(report, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(path_.c_str(), O_WRONLY); // waits for a reader
            if (fd < 0)
                ::_exit(2);
            if (::write(report[1], "o", 1) != 1 || ::write(fd, "x", 1) != 1)
                ::_exit(3);
            ::_exit(0);
        }
        ::close(report[1]);
        report_ = report[0];
        // Until the writer waits in its open (two seconds at most): a reader
        // that came first would find no writer, and prove nothing.
        const std::string call = "/proc/" + std::to_string(pid_) + "/syscall";
        const std::string openat = std::to_string(SYS_openat) + " ";
        for (int i = 0; i < 200 && !waiting_; ++i) {
            char text[32] = {};
            const int fd = ::open(call.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                waiting_ = ::read(fd, text, sizeof text - 1) > 0 && std::string(text).rfind(openat, 0) == 0;
                ::close(fd);
            }
            if (!waiting_)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~FifoWithWriter()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (report_ >= 0)
            ::close(report_);
    }
    FifoWithWriter(const FifoWithWriter&) = delete;
    FifoWithWriter& operator=(const FifoWithWriter&) = delete;

    // The FIFO is there and its writer waits in it.
    bool Made() const { return pid_ > 0 && waiting_; }
    // The writer is alive and still waits in its open: it has not said
    // otherwise within a moment (a writer let go says so at once, or dies).
    bool StillWaiting(std::chrono::milliseconds moment = std::chrono::milliseconds(300)) const
    {
        pollfd p{report_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(moment.count())) != 0)
            return false;
        int status = 0;
        return ::waitpid(pid_, &status, WNOHANG) == 0;
    }

private:
    std::string path_;
    pid_t pid_ = -1;
    int report_ = -1;
    bool waiting_ = false;
};
