/*
 * Converts a device-independent bitmap, given as a header block and a separate pixel block, into a
 * 32-bit RGB QImage along with its bit count, bit-field flag and resolution. Every size and offset
 * is checked against the given block lengths before any pixel is read, and out is written only on
 * success. Palette formats are read through a colour table, while 16 and 32 bit pixels go through
 * masks scaled by Channel. AspectCorrectedSize uses the stored resolutions to stretch a display
 * size.
 */
#include "viewers/DibImage.h"

#include "platform/SpiApi.h"

#include <QColor>

#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitFields = 3;

std::uint32_t ReadU32(const unsigned char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

bool Fail(QString* error, const char* why)
{
    if (error)
        *error = QString::fromLatin1(why);
    return false;
}

// One channel of a masked pixel, scaled to 0..255.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    // shift is the mask's count of trailing zero bits and max is the shifted-down mask: 0x03E0
    // gives shift 5 and max 31. An empty mask gives 0 for every pixel.
    explicit Channel(std::uint32_t m) : mask(m)
    {
        if (!m)
            return;
        shift = std::countr_zero(m);
        max = m >> shift;
    }
    int Get(std::uint32_t pixel) const
    {
        if (!max)
            return 0;
        const std::uint64_t v = (pixel & mask) >> shift;
        // Scales 0..max to 0..255 with rounding: with max 31, the value 31 gives 255 and 16 gives
        // (4080 + 15) / 31 = 132.
        return int((v * 255 + max / 2) / max);
    }
};

} // namespace

bool DibToImage(const void* info, std::size_t infoSize, const void* bits, std::size_t bitsSize, DibPicture& out,
                QString* error)
{
    const auto* in = static_cast<const unsigned char*>(info);
    const auto* px = static_cast<const unsigned char*>(bits);
    if (!in || infoSize < sizeof(SpiBitmapInfoHeader))
        return Fail(error, "bitmap header too short");
    SpiBitmapInfoHeader h;
    std::memcpy(&h, in, sizeof h);
    // The header may be longer than the struct but must lie inside the given block.
    if (h.biSize < sizeof h || h.biSize > infoSize)
        return Fail(error, "bitmap header size out of range");
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == std::numeric_limits<std::int32_t>::min())
        return Fail(error, "bitmap size out of range");
    const std::int64_t width = h.biWidth;
    const bool topDown = h.biHeight < 0;
    // A negative height means the rows are stored top row first.
    const std::int64_t height = topDown ? -std::int64_t(h.biHeight) : h.biHeight;
    // Both sides fit in 32 bits, so their 64-bit product cannot overflow.
    if (width * height > kMaxDibPixels)
        return Fail(error, "bitmap too large");
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return Fail(error, "bit count not served");
    // Only uncompressed data is read, plus bit-field masks at 16 or 32 bits.
    const bool bitFields = h.biCompression == kBiBitFields;
    if (h.biCompression != kBiRgb && !(bitFields && (bpp == 16 || bpp == 32)))
        return Fail(error, "compression not served");

    // Masks: after a 40-byte header as three values; inside larger headers.
    std::uint32_t rMask = 0, gMask = 0, bMask = 0;
    std::size_t tableOffset = h.biSize;
    if (bitFields) {
        // The masks are always read right after the fixed header fields. Only a 40-byte header
        // moves the colour table past them.
        const std::size_t at = sizeof h;
        if (h.biSize == sizeof h)
            tableOffset += 12;
        if (at + 12 > infoSize)
            return Fail(error, "bit field masks missing");
        rMask = ReadU32(in + at);
        gMask = ReadU32(in + at + 4);
        bMask = ReadU32(in + at + 8);
    } else if (bpp == 16) {
        // Without masks, 16-bit pixels are 5-5-5 and 32-bit pixels are 8-8-8; 24-bit pixels do not
        // use masks.
        rMask = 0x7C00, gMask = 0x03E0, bMask = 0x001F;
    } else {
        rMask = 0xFF0000, gMask = 0x00FF00, bMask = 0x0000FF;
    }

    std::vector<QRgb> table;
    if (bpp <= 8) {
        const std::uint32_t full = 1u << bpp;
        // A used-colour count of 0 means a full table, and a larger count is cut: 4 bits with 300
        // colours gives 16.
        std::uint32_t count = h.biClrUsed ? h.biClrUsed : full;
        if (count > full)
            count = full;
        // Written as a division so that offset plus table size cannot overflow.
        if (tableOffset > infoSize || (infoSize - tableOffset) / 4 < count)
            return Fail(error, "colour table outside the header block");
        table.resize(full, qRgb(0, 0, 0)); // indexes past the table read black
        for (std::uint32_t i = 0; i < count; ++i) {
            const unsigned char* q = in + tableOffset + 4 * i;
            table[i] = qRgb(q[2], q[1], q[0]);
        }
    }

    // Rows are padded to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12.
    const std::int64_t stride = (width * bpp + 31) / 32 * 4;
    if (!px || stride * height > std::int64_t(bitsSize))
        return Fail(error, "pixel block too short");

    QImage image(int(width), int(height), QImage::Format_RGB32);
    if (image.isNull())
        return Fail(error, "out of memory");
    const Channel r(rMask), g(gMask), b(bMask);
    for (std::int64_t y = 0; y < height; ++y) {
        // Bottom-up data fills image row 0 from the last stored row.
        const unsigned char* row = px + (topDown ? y : height - 1 - y) * stride;
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        switch (bpp) {
        case 1:
        case 4:
        case 8: {
            const int perByte = 8 / bpp;
            const unsigned mask = (1u << bpp) - 1;
            for (std::int64_t x = 0; x < width; ++x) {
                const unsigned byte = row[x / perByte];
                // The leftmost pixel sits in the high bits: at 4 bits, x 0 uses shift 4 and x 1
                // uses shift 0.
                const int shift = 8 - bpp * int(x % perByte + 1);
                dst[x] = table[(byte >> shift) & mask];
            }
            break;
        }
        case 16:
            for (std::int64_t x = 0; x < width; ++x) {
                // Pixels are little-endian; the masks pick the channels.
                const std::uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
                dst[x] = qRgb(r.Get(v), g.Get(v), b.Get(v));
            }
            break;
        case 24:
            // The bytes are stored blue, green, red.
            for (std::int64_t x = 0; x < width; ++x)
                dst[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
            break;
        case 32:
            for (std::int64_t x = 0; x < width; ++x) {
                const std::uint32_t v = ReadU32(row + 4 * x);
                dst[x] = qRgb(r.Get(v), g.Get(v), b.Get(v));
            }
            break;
        }
    }
    out.Image = std::move(image);
    out.BitCount = bpp;
    out.BitFields = bitFields;
    out.XPelsPerMeter = h.biXPelsPerMeter;
    out.YPelsPerMeter = h.biYPelsPerMeter;
    return true;
}

QSize AspectCorrectedSize(QSize size, std::int32_t xPelsPerMeter, std::int32_t yPelsPerMeter)
{
    // An empty size or a missing or equal resolution leaves the size unchanged.
    if (size.isEmpty() || xPelsPerMeter <= 0 || yPelsPerMeter <= 0 || xPelsPerMeter == yPelsPerMeter)
        return size;
    std::int64_t w = size.width();
    std::int64_t h = size.height();
    // The axis with the lower density is stretched: 100x100 at 2000 and 4000 per metre gives a
    // width of 4000 * 100 / 2000 = 200.
    if (xPelsPerMeter < yPelsPerMeter)
        w = std::int64_t(yPelsPerMeter) * w / xPelsPerMeter;
    else
        h = std::int64_t(xPelsPerMeter) * h / yPelsPerMeter;
    constexpr std::int64_t kMaxSide = std::numeric_limits<std::int32_t>::max();
    // A result too large for int sides or the pixel cap falls back to the unstretched size.
    if (w > kMaxSide || h > kMaxSide || w * h > kMaxDibPixels)
        return size;
    return QSize(int(w), int(h));
}
