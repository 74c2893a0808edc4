#pragma once
// The picture plug-in interface as vesk2 calls it on Linux: a plug-in is an
// ELF shared object (file name ending in ".spi") that exports these three C
// functions. Texts are 8-bit (UTF-8 here).
//
// Memory handed back by GetPicture: both "handles" are plain pointers from
// malloc, owned by the host from then on and released with free(). The host
// takes a block's size from malloc_usable_size and checks every size and
// offset in the picture against it, so a plug-in's data cannot make the host
// read outside the blocks.
//
// The information block is a Windows BITMAPINFO: a 40-byte (or larger)
// header, then, for 16 and 32 bits with bit fields (compression 3) and a
// 40-byte header, three 32-bit masks, then the colour table (blue, green,
// red, zero). The pixel block holds the rows, each padded to 4 bytes;
// a positive height means the rows are stored bottom-up.
#include <cstdint>

extern "C" {

// done of total; data is the value the host passed to GetPicture. Answering
// non-zero asks the plug-in to stop.
typedef int (*SpiProgressProc)(int done, int total, std::intptr_t data);

// Writes at most size bytes (with a terminating NUL when there is room) and
// answers the number of characters written; 0 when there is no entry no.
typedef int (*SpiGetPluginInfoProc)(int no, char* buffer, int size);
// head: at least 2048 readable bytes of the file's start. Non-zero: the
// plug-in reads this file.
typedef int (*SpiIsSupportedProc)(const char* fileName, const void* head);
// flags 1: data/length is the file in memory. 0 on success with both
// blocks set; otherwise the plug-in's error code.
typedef int (*SpiGetPictureProc)(const char* data, long length, unsigned flags, void** info, void** bits,
                                 SpiProgressProc progress, std::intptr_t userData);
}

// The same layout as the Windows header, little-endian as on every machine
// vesk2 runs on.
struct SpiBitmapInfoHeader {
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
};
static_assert(sizeof(SpiBitmapInfoHeader) == 40);
