// Arbitrary bytes as an archive, extracted whole by every library the way an
// unpack does, into a fresh folder that is removed again: the decoders, the
// checks at a stream's end, and the writing of what waits for them.
#include "platform/NativeNameUtf16.h"
#include "shims/archiver/ShimOperations.h"

#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

std::string Workspace()
{
    std::string folder = (std::filesystem::temp_directory_path() / "vesk2-extract-fuzz-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
        __builtin_trap();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string workspace = Workspace();
    const int fd = ::memfd_create("archiver-extract-fuzz", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    const std::string out = workspace + "/out";
    for (int d = 0; d < 7; ++d) {
        arcshim::ParsedCommand cmd;
        cmd.operation = arcshim::Operation::Extract;
        cmd.archive = platform::Utf16FromNativeName("/proc/self/fd/" + std::to_string(fd));
        cmd.folder = platform::Utf16FromNativeName(out);
        cmd.overwrite = d % 2 == 0;
        std::u16string report;
        arcshim::Extract(static_cast<arcshim::Dialect>(d), cmd, report);
        // Nothing is ever written beside the destination.
        for (const auto& e : std::filesystem::directory_iterator(workspace))
            if (e.path().filename() != "out")
                __builtin_trap();
        std::error_code ignored;
        std::filesystem::remove_all(out, ignored);
    }
    ::close(fd);
    return 0;
}
