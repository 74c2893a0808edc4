#include "shims/archiver/ShimReport.h"

#include "platform/NativeNameUtf16.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace arcshim {

bool DestinationFull(int error) { return error == ENOSPC || error == EDQUOT; }

std::u16string WriteFailure(std::u16string_view what, int error)
{
    if (DestinationFull(error))
        return std::u16string(kDestinationFull);
    return std::u16string(what) + u" (" + Escaped(SystemError(error)) + u")";
}

std::u16string SystemError(int error) { return platform::Utf16FromNativeName(std::strerror(error)); }

std::u16string Count(size_t n) { return platform::Utf16FromNativeName(std::to_string(n)); }

} // namespace arcshim
