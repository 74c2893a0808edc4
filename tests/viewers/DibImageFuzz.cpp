// libFuzzer target: a plug-in's two blocks through the bitmap converter. The
// first two bytes say where the information block ends.
#include "viewers/DibImage.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    std::size_t split = (std::size_t(data[0]) | (std::size_t(data[1]) << 8));
    data += 2;
    size -= 2;
    if (split > size)
        split = size;
    // Separate copies, so reading past either block is caught.
    std::vector<std::uint8_t> info(data, data + split);
    std::vector<std::uint8_t> bits(data + split, data + size);
    DibPicture out;
    DibToImage(info.data(), info.size(), bits.empty() ? nullptr : bits.data(), bits.size(), out);
    if (!out.Image.isNull())
        AspectCorrectedSize(out.Image.size(), out.XPelsPerMeter, out.YPelsPerMeter);
    return 0;
}
