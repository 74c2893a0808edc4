#pragma once
// The native-name rule of NativeName.h on plain UTF-16, without Qt, for the
// standalone libraries (kivra, the shims) whose exports take char16_t paths.
// NativeName.h's QString functions are built on these two.
#include <string>
#include <string_view>

namespace platform {

// UTF-16 to file-name bytes: U+DC80..U+DCFF turn back into the byte they
// stand for; any other lone surrogate has no byte form and becomes U+FFFD.
std::string NativeNameFromUtf16(std::u16string_view name);
// File-name bytes to UTF-16: a byte that is not valid UTF-8 becomes U+DC00+byte.
std::u16string Utf16FromNativeName(std::string_view bytes);

} // namespace platform
