// Feeds arbitrary bytes to the update page reader, decoded as the library
// decodes a downloaded page.
#include "platform/TextFile.h"
#include "updatelib/InfoPage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text =
        platform::DecodeText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))).text;
    updatelib::InfoMap map;
    updatelib::ParseInfoHtml(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())),
                             map);
    for (const auto& [name, value] : map)
        if (name.size() + value.size() > size) __builtin_trap(); // values come from the page
    return 0;
}
