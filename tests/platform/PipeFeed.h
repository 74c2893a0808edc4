#pragma once
// A file the program reads that is a pipe the test writes: the program waits
// on it wherever the test stops writing, so the test can act at that moment,
// and then lets it read on or meet the end.
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace pipefeed {

// The test's end of the pipe at path, once the program has opened it to
// read; -1 when it did not within ms. The end reads too (and never does), so
// a program that closes the pipe and opens it again finds what was written.
inline int Open(const char* path, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const int writer = ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
            const int both = ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
            ::close(writer);
            return both;
        }
        if (errno != ENXIO || std::chrono::steady_clock::now() > until)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Writes bytes as the program reads them, for at most ms.
inline bool Write(int fd, std::string bytes, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!bytes.empty()) {
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0)
            bytes.erase(0, static_cast<size_t>(n));
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() > until)
            return false;
    }
    return true;
}

// The end of the file for the program: closes fd, or, when Open gave none,
// lets a program still waiting to open the pipe at path through to it.
inline void End(const char* path, int fd)
{
    ::close(fd >= 0 ? fd : ::open(path, O_RDWR | O_CLOEXEC));
}

} // namespace pipefeed
