// libFuzzer target: the test plug-in's picture reader on arbitrary files, and
// what it returns through the host's bitmap converter.
#include "viewers/DibImage.h"
#include "platform/SpiApi.h"

#include <malloc.h>

#include <cstdint>
#include <cstdlib>

extern "C" int GetPicture(const char* data, long length, unsigned flags, void** info, void** bits,
                          SpiProgressProc progress, std::intptr_t userData);
extern "C" int IsSupported(const char* fileName, const void* head);

namespace {
int Progress(int, int, std::intptr_t)
{
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The host always hands at least 2176 readable bytes to IsSupported.
    std::uint8_t head[2176] = {};
    for (std::size_t i = 0; i < size && i < sizeof head; ++i)
        head[i] = data[i];
    IsSupported("fuzz.vkp", head);
    IsSupported("fuzz.vkp", head + 128);
    void* info = nullptr;
    void* bits = nullptr;
    if (GetPicture(reinterpret_cast<const char*>(data), long(size), 1, &info, &bits, Progress, 0) == 0) {
        DibPicture out;
        DibToImage(info, malloc_usable_size(info), bits, malloc_usable_size(bits), out);
    }
    std::free(info);
    std::free(bits);
    return 0;
}
