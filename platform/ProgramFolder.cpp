/*
 * Finds the folder holding the running program's file from the /proc/self/exe link, or an empty
 * string when the link cannot be read.
 */
#include "platform/ProgramFolder.h"

#include "platform/NativeName.h"

#include <limits.h>
#include <string>
#include <unistd.h>

namespace platform {

QString ProgramFolder()
{
    std::string buf(PATH_MAX, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return QString();
        // readlink cuts off silently, so a result that fills the buffer may be cut: the buffer
        // doubles and the read repeats.
        if (static_cast<size_t>(n) < buf.size()) {
            buf.resize(static_cast<size_t>(n));
            break;
        }
        buf.resize(buf.size() * 2);
    }
    const size_t slash = buf.rfind('/');
    if (slash == std::string::npos)
        return QString();
    return FromNativeName(slash == 0 ? std::string("/") : buf.substr(0, slash));
}

} // namespace platform
