#pragma once
// GetTickCount: milliseconds of a monotonic clock in 32 bits; differences of
// two ticks stay right across the wrap (unsigned arithmetic).
#include <chrono>
#include <cstdint>

namespace platform {

inline std::uint32_t GetTickCount()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace platform
