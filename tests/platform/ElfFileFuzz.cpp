// libFuzzer target: any bytes as a file the program reads as ELF without
// loading it: the look before a library is loaded, and the version note.
// Neither may read outside the file or fault, whatever the headers claim.
#include "platform/ElfNote.h"
#include "platform/Exception.h"

#include <QByteArray>
#include <QString>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One file in memory, rewritten for every input.
    static const int fd = [] {
        const int made = ::memfd_create("elf-fuzz", MFD_CLOEXEC);
        if (made < 0)
            std::abort();
        return made;
    }();
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    const QString path = QStringLiteral("/proc/self/fd/") + QString::number(fd);
    platform::ElfCutShort(path);
    QByteArray section;
    try {
        if (platform::ReadElfSection(path, ".note.vesk2.version", section)) {
            QByteArray desc;
            platform::FindElfNote(section, "VESK2", desc);
        }
    } catch (const OsError&) {
        // Not ELF, or its headers point outside it: refused, as it should be.
    }
    return 0;
}
