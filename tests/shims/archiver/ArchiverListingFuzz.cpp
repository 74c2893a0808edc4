// Arbitrary bytes as an archive, listed by every library the way the
// program lists: check, open, walk with a mask, read every field, close.
#include "platform/NativeNameUtf16.h"
#include "shims/archiver/ShimCore.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The bytes go into an anonymous in-memory file, which the libraries open by its /proc/self/fd
    // path. If it cannot be made or fully written, the input is skipped.
    const int fd = ::memfd_create("archiver-fuzz", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    const std::u16string path = platform::Utf16FromNativeName("/proc/self/fd/" + std::to_string(fd));
    // Dialects 0 through 6 are each tried in turn on the same bytes.
    for (int d = 0; d < 7; ++d) {
        const auto dialect = static_cast<arcshim::Dialect>(d);
        arcshim::CheckArchive(dialect, path);
        const std::uint32_t h = arcshim::OpenArchive(dialect, path);
        // A zero handle means the open failed, and that handle is not closed.
        if (h == 0)
            continue;
        std::uint64_t v = 0;
        arcshim::GetArchiveSize(h, arcshim::ArchiveSize::Original, v);
        // Odd dialects walk with a quoted wildcard mask and even ones with an empty mask. The walk
        // goes on while the call returns 0.
        for (int rc = arcshim::FindFirst(h, d % 2 ? u"\"*a?\"" : u""); rc == 0; rc = arcshim::FindNext(h)) {
            int code = 0;
            // A name longer than 1 MiB (1u << 20 code units) traps, so the fuzzer reports it.
            if (const auto e = arcshim::CurrentEntry(h, code); e && e->name.size() > 1u << 20)
                __builtin_trap();
            std::u16string method;
            arcshim::GetArchiveMethod(h, method);
        }
        arcshim::CloseArchive(h);
    }
    ::close(fd);
    return 0;
}
