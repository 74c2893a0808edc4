// A small picture plug-in of our own that the tests and the picture viewer
// load like any other: it reads the ".vkp" format and returns a 24-bit
// bottom-up bitmap.
//
// The format: "VKP1", width and height (16 bits each), horizontal and
// vertical resolution in pixels per metre (signed 32 bits each), then the
// pixels as red, green, blue, rows top-down; all little-endian. The picture
// may follow a 128-byte prefix (as files from some old systems carry).
//
// Built in variants for the loader's tests: TEST_SPI_FAIL accepts every
// file and answers every GetPicture with 2; TEST_SPI_ARCHIVE calls itself an archive plug-in.
#include "platform/SpiApi.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kHeader = 16;
constexpr std::size_t kPrefix = 128;
constexpr long kMaxPixels = 1L << 26;

#ifdef TEST_SPI_ARCHIVE
const char* const kInfo[] = {"00AM", "vesk2 test archive plug-in", "*.vka", "vesk2 test archive"};
#else
// Entry 5 is missing on purpose: the second format has no description.
const char* const kInfo[] = {"00IN", "vesk2 test picture plug-in", "*.vkp", "vesk2 test picture", "*.vkq;*.vkr"};
#endif

[[maybe_unused]] unsigned U16(const unsigned char* p)
{
    return p[0] | (p[1] << 8);
}

[[maybe_unused]] int I32(const unsigned char* p)
{
    std::uint32_t v = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                      (std::uint32_t(p[3]) << 24);
    int out;
    std::memcpy(&out, &v, 4);
    return out;
}

bool HasMagic(const unsigned char* p)
{
    return std::memcmp(p, "VKP1", 4) == 0;
}

[[maybe_unused]] void PutU32(unsigned char* p, std::uint32_t v)
{
    std::memcpy(p, &v, 4);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int GetPluginInfo(int no, char* buffer, int size)
{
    if (no < 0 || std::size_t(no) >= sizeof kInfo / sizeof kInfo[0] || !buffer || size <= 0)
        return 0;
    const std::size_t len = std::strlen(kInfo[no]);
    const std::size_t n = len < std::size_t(size) ? len : std::size_t(size);
    std::memcpy(buffer, kInfo[no], n);
    if (n < std::size_t(size))
        buffer[n] = '\0';
    return int(n);
}

__attribute__((visibility("default"))) int IsSupported(const char*, const void* head)
{
#ifdef TEST_SPI_FAIL
    return 1; // accepts everything, then fails to decode it
#endif
    return head && HasMagic(static_cast<const unsigned char*>(head)) ? 1 : 0;
}

__attribute__((visibility("default"))) int GetPicture(const char* data, long length, unsigned flags, void** info,
                                                      void** bits, SpiProgressProc progress, std::intptr_t userData)
{
    if (!data || length < 0 || !(flags & 1) || !info || !bits)
        return 2;
#ifdef TEST_SPI_FAIL
    (void)progress;
    (void)userData;
    return 2;
#else
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    std::size_t size = std::size_t(length);
    if (size >= kHeader && HasMagic(p)) {
    } else if (size >= kPrefix + kHeader && HasMagic(p + kPrefix)) {
        p += kPrefix;
        size -= kPrefix;
    } else {
        return 2;
    }
    const long width = U16(p + 4);
    const long height = U16(p + 6);
    if (width == 0 || height == 0 || width * height > kMaxPixels)
        return 2;
    if (std::size_t(width * height) * 3 > size - kHeader)
        return 2;
    const std::size_t stride = (std::size_t(width) * 3 + 3) / 4 * 4;
    auto* header = static_cast<unsigned char*>(std::calloc(1, 40));
    auto* pixels = static_cast<unsigned char*>(std::calloc(stride, std::size_t(height)));
    if (!header || !pixels) {
        std::free(header);
        std::free(pixels);
        return 4;
    }
    PutU32(header, 40);
    PutU32(header + 4, std::uint32_t(width));
    PutU32(header + 8, std::uint32_t(height));
    header[12] = 1;
    header[14] = 24;
    PutU32(header + 20, std::uint32_t(stride * std::size_t(height)));
    PutU32(header + 24, std::uint32_t(I32(p + 8)));
    PutU32(header + 28, std::uint32_t(I32(p + 12)));
    const unsigned char* src = p + kHeader;
    for (long y = 0; y < height; ++y) {
        unsigned char* row = pixels + std::size_t(height - 1 - y) * stride; // bottom-up
        for (long x = 0; x < width; ++x, src += 3) {
            row[3 * x] = src[2];
            row[3 * x + 1] = src[1];
            row[3 * x + 2] = src[0];
        }
        if (progress)
            progress(int(y + 1), int(height), userData);
    }
    *info = header;
    *bits = pixels;
    return 0;
#endif
}

} // extern "C"
