#pragma once
// Turns a device-independent bitmap (an information block and a pixel
// block, as a picture plug-in returns them) into a QImage. Both blocks are
// outside input: every size, offset and index is checked against the
// block sizes given, and a picture that does not fit them is refused.
//
// Served: 1, 4 and 8 bits with a colour table; 16 bits (5-5-5, or bit
// fields); 24 bits; 32 bits (or bit fields); rows bottom-up (positive
// height) or top-down (negative height), each padded to 4 bytes.
#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>

struct DibPicture {
    QImage Image;           // Format_RGB32
    int BitCount = 0;       // as the header gives it
    bool BitFields = false; // 16 or 32 bits with masks
    std::int32_t XPelsPerMeter = 0;
    std::int32_t YPelsPerMeter = 0;
};

// Largest picture accepted, in pixels, so a header cannot ask for gigabytes.
inline constexpr std::int64_t kMaxDibPixels = std::int64_t(1) << 28;

// True with the picture in out; false with the reason in error.
bool DibToImage(const void* info, std::size_t infoSize, const void* bits, std::size_t bitsSize, DibPicture& out,
                QString* error = nullptr);

// The size after the aspect correction of the header's resolutions: when
// both are positive and differ, the lower one's axis is stretched so that
// both axes have the higher density. The result only ever enlarges; it is
// the size unchanged when a resolution is zero or negative, the size is
// empty, or the new size would pass 32-bit coordinates or kMaxDibPixels.
QSize AspectCorrectedSize(QSize size, std::int32_t xPelsPerMeter, std::int32_t yPelsPerMeter);
