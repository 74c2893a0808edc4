/*
 * Turns a RIFF WAVE file into 32-bit samples per channel for the encoder. ParseWavHeader walks the
 * chunks in a buffer holding the start of the file, checks each claimed length against the real
 * file size, and returns the format and the byte offset of the samples. WavReader::Open reads that
 * buffer, seeks to the offset and sets the remaining frame count. Read then spends that count in
 * calls of any size, widening 8-, 16- and 24-bit samples to full-scale ints. The reader owns one
 * stdio stream, closed by Close, by the destructor or by a failed Open.
 */
#include "shims/gogo/WavReader.h"

#include "platform/RegularFile.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace gogo {
namespace {

std::uint32_t Le32(const unsigned char* p)
{
    // Assembled byte by byte, so the result does not depend on the host's byte order or on the
    // alignment of p.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t Le16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

bool RateSupported(int rate)
{
    // The same list the encoder accepts as output rates, so any input rate that passes here is
    // also a valid MPEG rate.
    static const int rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    for (int r : rates)
        if (r == rate)
            return true;
    return false;
}

} // namespace

WavError ParseWavHeader(const unsigned char* bytes, std::size_t size, std::uint64_t fileSize,
                        WavFormat& format, std::uint64_t& dataOffset)
{
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return WavError::NotWave;
    // The RIFF size may not claim more than the file holds.
    if (std::uint64_t(Le32(bytes + 4)) + 8 > fileSize)
        return WavError::NotWave;
    bool haveFormat = false;
    std::uint64_t pos = 12;
    // Only chunks whose 8-byte header lies inside the buffer are examined; a data chunk that
    // starts past the first size bytes is never found, and the result is NotWave.
    while (pos + 8 <= size) {
        const unsigned char* chunk = bytes + pos;
        const std::uint64_t length = Le32(chunk + 4);
        const std::uint64_t body = pos + 8;
        // Checked against the whole file, not the buffer, because the data chunk is expected to
        // reach past the buffer.
        if (body + length > fileSize)
            return WavError::NotWave;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The fields read below come from the first 16 bytes of the body, so those bytes must
            // be inside the buffer.
            if (length < 16 || body + 16 > size)
                return WavError::NotWave;
            const unsigned char* f = bytes + body;
            std::uint16_t tag = Le16(f);
            if (tag == kFormatExtensible) {
                // The sub-format's first two bytes name the real format.
                if (length < 40 || body + 26 > size)
                    return WavError::NotWave;
                tag = Le16(f + 24);
            }
            if (tag != kFormatPcm)
                return WavError::Unsupported;
            format.channels = Le16(f + 2);
            format.sampleRate = int(Le32(f + 4));
            format.bitsPerSample = Le16(f + 14);
            const int blockAlign = Le16(f + 12);
            if (format.channels < 1 || format.channels > 2)
                return WavError::Unsupported;
            if (format.bitsPerSample != 8 && format.bitsPerSample != 16 && format.bitsPerSample != 24)
                return WavError::Unsupported;
            // Stereo at 16 bits must give a block of 2 * 16 / 8 = 4 bytes.
            if (blockAlign != format.channels * format.bitsPerSample / 8)
                return WavError::NotWave;
            if (!RateSupported(format.sampleRate))
                return WavError::Unsupported;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A data chunk before fmt has no format to size its frames with.
            if (!haveFormat)
                return WavError::NotWave;
            const std::uint64_t block = std::uint64_t(format.channels) * (format.bitsPerSample / 8);
            // A trailing partial frame is dropped: 1003 bytes of 16-bit stereo give 250 frames.
            format.frames = length / block;
            dataOffset = body;
            return WavError::None;
        }
        // Chunk bodies are padded to an even length; a 5-byte chunk at 12 moves pos to 12 + 8 + 5
        // + 1 = 26.
        pos = body + length + (length & 1);
    }
    return WavError::NotWave;
}

WavReader::~WavReader() { Close(); }

void WavReader::Close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

WavError WavReader::Open(const std::string& path)
{
    // Reopening drops any file opened earlier.
    Close();
    // Opened without waiting: a FIFO is refused here, not read on the
    // caller's thread until a writer comes.
    const int fd = platform::OpenRegularFile(path.c_str());
    if (fd < 0)
        return WavError::Open;
    // fdopen takes over fd only when it succeeds, so the failure path closes fd itself.
    file_ = ::fdopen(fd, "rb");
    if (!file_) {
        ::close(fd);
        return WavError::Open;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        Close();
        return WavError::Open;
    }
    // The header and any chunks before the samples sit in the first 64 KiB.
    std::vector<unsigned char> head(65536);
    // A file shorter than 64 KiB gives a smaller got, and the parser stays within it.
    const std::size_t got = std::fread(head.data(), 1, head.size(), file_);
    std::uint64_t offset = 0;
    const WavError e = ParseWavHeader(head.data(), got, std::uint64_t(st.st_size), format_, offset);
    // A good header followed by a failed seek is still reported as NotWave.
    if (e != WavError::None || std::fseek(file_, long(offset), SEEK_SET) != 0) {
        Close();
        return e == WavError::None ? WavError::NotWave : e;
    }
    remaining_ = format_.frames;
    return WavError::None;
}

long WavReader::Read(std::size_t count, std::vector<int>& left, std::vector<int>& right)
{
    if (!file_)
        return -1;
    // Clamped to what the data chunk holds, so any chunks after it are never read as samples.
    if (count > remaining_)
        count = std::size_t(remaining_);
    // The vectors are resized even for zero, so their sizes always match the count returned.
    left.resize(count);
    right.resize(count);
    if (count == 0)
        return 0;
    const int bytes = format_.bitsPerSample / 8;
    const std::size_t block = std::size_t(bytes) * format_.channels;
    buffer_.resize(count * block);
    // A short read is an error, because the header promised these frames.
    if (std::fread(buffer_.data(), block, count, file_) != count)
        return -1;
    const unsigned char* p = buffer_.data();
    for (std::size_t i = 0; i < count; ++i) {
        int v[2] = {0, 0};
        for (int c = 0; c < format_.channels; ++c, p += bytes) {
            switch (bytes) {
            // 8-bit WAV is unsigned with 128 as silence, so 0xFF becomes 127 << 24; the wider
            // formats are signed and only shifted to the top bits.
            case 1: v[c] = (int(p[0]) - 128) << 24; break;
            case 2: v[c] = int(std::uint32_t(Le16(p)) << 16); break;
            default: v[c] = int(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 24); break;
            }
        }
        left[i] = v[0];
        // Mono input is copied into both channels.
        right[i] = format_.channels == 2 ? v[1] : v[0];
    }
    remaining_ -= count;
    return long(count);
}

} // namespace gogo
