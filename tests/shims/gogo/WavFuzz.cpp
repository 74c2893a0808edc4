// Feeds arbitrary bytes to the WAV header reader, as a whole file of that
// length and as the head of a longer one.
#include "shims/gogo/WavReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    gogo::WavFormat format;
    std::uint64_t offset = 0;
    if (gogo::ParseWavHeader(data, size, size, format, offset) == gogo::WavError::None) {
        if (offset > size || format.frames * std::uint64_t(format.channels) * (format.bitsPerSample / 8) > size - offset)
            __builtin_trap();
    }
    gogo::ParseWavHeader(data, size, std::uint64_t(size) * 2, format, offset);
    return 0;
}
