#pragma once
// Reads the PCM samples of a RIFF WAVE file for the MP3 encoder library.
// The header is checked against the file's real length: a chunk that claims
// more bytes than the file holds is refused, never read past.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace gogo {

struct WavFormat {
    int channels = 0;        // 1 or 2
    int sampleRate = 0;      // Hz
    int bitsPerSample = 0;   // 8, 16 or 24
    std::uint64_t frames = 0; // samples per channel in the data chunk
};

enum class WavError { None, Open, NotWave, Unsupported };

// Parses a header from the first bytes of a file whose full length is
// fileSize; dataOffset receives where the samples start. Pure, so that the
// fuzz target can feed it bytes.
WavError ParseWavHeader(const unsigned char* bytes, std::size_t size, std::uint64_t fileSize,
                        WavFormat& format, std::uint64_t& dataOffset);

class WavReader {
public:
    WavReader() = default;
    ~WavReader();
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    WavError Open(const std::string& path);
    const WavFormat& Format() const { return format_; }
    // Reads up to count samples per channel as 32-bit full-scale values into
    // left and right (right = left for mono). Returns the count read; 0 at
    // the end; -1 on a read error.
    long Read(std::size_t count, std::vector<int>& left, std::vector<int>& right);
    void Close();

private:
    std::FILE* file_ = nullptr;
    WavFormat format_;
    std::uint64_t remaining_ = 0;
    std::vector<unsigned char> buffer_;
};

} // namespace gogo
