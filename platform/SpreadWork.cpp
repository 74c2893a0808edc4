#include "platform/SpreadWork.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

unsigned SpreadThreads()
{
    // Past four threads the look-ups of one folder gain little and the other
    // panes' and programs' work loses more.
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

void SpreadWork(std::size_t count, std::size_t chunk, const std::function<void(std::size_t, std::size_t)>& work)
{
    if (count == 0) return;
    chunk = std::max<std::size_t>(chunk, 1);
    const std::size_t chunks = (count + chunk - 1) / chunk;
    const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(SpreadThreads(), chunks));
    if (threads < 2) {
        work(0, count);
        return;
    }
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        for (;;) {
            const std::size_t begin = next.fetch_add(chunk);
            if (begin >= count) return;
            work(begin, std::min(count, begin + chunk));
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (unsigned i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(run);
        } catch (const std::system_error&) {
            break; // no thread to be had: the others, and the caller, do it all
        }
    }
    run();
    for (std::thread& t : helpers) t.join();
}

} // namespace platform
