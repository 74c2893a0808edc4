#pragma once
// WAV files made by the tests: a sine tone in the asked format, and raw
// header bytes for the damaged cases.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

inline void PutLe(std::vector<unsigned char>& b, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// The 44-byte canonical header; dataBytes as it will be written into it.
inline std::vector<unsigned char> WavHeader(int channels, int rate, int bits, std::uint32_t dataBytes,
                                            std::uint16_t format = 1)
{
    std::vector<unsigned char> b;
    const std::uint32_t block = std::uint32_t(channels * bits / 8);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    PutLe(b, 36 + dataBytes, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(b, 16, 4);
    PutLe(b, format, 2);
    PutLe(b, std::uint32_t(channels), 2);
    PutLe(b, std::uint32_t(rate), 4);
    PutLe(b, std::uint32_t(rate) * block, 4);
    PutLe(b, block, 2);
    PutLe(b, std::uint32_t(bits), 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    PutLe(b, dataBytes, 4);
    return b;
}

inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& b)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A 440 Hz tone of the given length.
inline std::uint64_t WriteSineWav(const std::string& path, int channels, int rate, int bits, double seconds)
{
    const std::uint64_t frames = std::uint64_t(seconds * rate);
    const int bytes = bits / 8;
    std::vector<unsigned char> b = WavHeader(channels, rate, bits, std::uint32_t(frames * channels * bytes));
    b.reserve(b.size() + frames * channels * bytes);
    for (std::uint64_t i = 0; i < frames; ++i) {
        const double v = 0.5 * std::sin(2 * M_PI * 440.0 * double(i) / rate);
        for (int c = 0; c < channels; ++c) {
            if (bits == 8)
                b.push_back(static_cast<unsigned char>(128 + int(v * 127)));
            else
                PutLe(b, std::uint32_t(std::int32_t(v * ((1 << (bits - 1)) - 1))), bytes);
        }
    }
    WriteBytes(path, b);
    return frames;
}
