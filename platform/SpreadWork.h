#pragma once
// Runs independent pieces of one piece of work on a few threads at once, for
// system calls whose kernel side scales over cores (look-ups of many entries
// of one folder). The caller's thread takes part and the call returns when
// every piece is done; nothing runs after it returns.
#include <cstddef>
#include <functional>

namespace platform {

// The threads a spread uses at most, the caller's included.
unsigned SpreadThreads();

// Calls work(begin, end) over ranges that together cover [0, count) once,
// each range at most chunk long, on up to SpreadThreads() threads; fewer than
// two chunks run on the caller's thread alone. work must not throw.
void SpreadWork(std::size_t count, std::size_t chunk, const std::function<void(std::size_t, std::size_t)>& work);

} // namespace platform
