/*
 * Words shared by extraction and pack reports: errno values turned into UTF-16 text, a full
 * destination named plainly, special file types named, counts as decimal digits.
 */
#include "shims/archiver/ShimReport.h"

#include "platform/NativeNameUtf16.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace arcshim {

bool DestinationFull(int error) { return error == ENOSPC || error == EDQUOT; }

std::u16string WriteFailure(std::u16string_view what, int error)
{
    if (DestinationFull(error))
        return std::u16string(kDestinationFull);
    // The system's words are escaped here; what is taken as already escaped by the caller.
    return std::u16string(what) + u" (" + Escaped(SystemError(error)) + u")";
}

std::u16string SystemError(int error) { return platform::Utf16FromNativeName(std::strerror(error)); }

std::u16string_view SpecialKind(mode_t type)
{
    if (S_ISFIFO(type))
        return u"a FIFO";
    if (S_ISSOCK(type))
        return u"a socket";
    // Character and block devices are both named "a device".
    if (S_ISCHR(type) || S_ISBLK(type))
        return u"a device";
    return {};
}

std::u16string Count(size_t n) { return platform::Utf16FromNativeName(std::to_string(n)); }

} // namespace arcshim
