// Feeds arbitrary bytes to the three exports through an in-memory file.
#include "kivra/Kivra.h"
#include "platform/NativeNameUtf16.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An anonymous in-memory file gives the library a real path, /proc/self/fd/N, without touching
    // the disk; if it can't be made, the input is skipped.
    const int fd = ::memfd_create("kivra-fuzz", MFD_CLOEXEC);
    if (fd < 0) return 0;
    // An empty input skips the write and is read as an empty file.
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    const std::u16string path = platform::Utf16FromNativeName("/proc/self/fd/" + std::to_string(fd));

    // The buffers use the library's own size constants, so a KivraBufferTooSmall result is treated
    // as a failure below.
    unsigned char dos[KivraDosHeaderSize];
    unsigned char nt[KivraNtHeadersSize];
    const int header = KivraGetPEFileHeader(path.c_str(), dos, sizeof dos, nt, sizeof nt, nullptr);

    char16_t machineText[KivraMachineTextSize];
    char16_t kindText[KivraKindTextSize];
    std::uint16_t machine = 0, characteristics = 0;
    const int info = KivraGetPEFileInfo(path.c_str(), &machine, machineText, KivraMachineTextSize,
                                        &characteristics, kindText, KivraKindTextSize, nullptr);

    char16_t text[KivraReportSize];
    const int report = KivraPEFileToString(path.c_str(), text, KivraReportSize, nullptr);
    ::close(fd);

    // One file, one answer, and never "does not fit" with the stated sizes.
    if (header != info || info != report || report == KivraBufferTooSmall) std::abort();
    return 0;
}
