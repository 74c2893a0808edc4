// Arbitrary command lines for every library's parser. The first byte picks
// the library; the rest is the line (UTF-8, other bytes kept as they are).
#include "platform/NativeNameUtf16.h"
#include "shims/archiver/ShimCommandLine.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto dialect = static_cast<arcshim::Dialect>(data[0] % 7);
    const std::u16string line =
        platform::Utf16FromNativeName(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    arcshim::ParsedCommand cmd;
    if (arcshim::ParseCommandLine(dialect, line, cmd) == 0) {
        // What the parser accepts always names an archive.
        if (cmd.archive.empty())
            __builtin_trap();
    }
    return 0;
}
