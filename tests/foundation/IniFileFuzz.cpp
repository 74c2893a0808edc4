// libFuzzer target: any bytes as a settings file, read as the program reads
// one (byte-order mark, UTF-8 or CP932), every value through every reader.
// What the store writes back must read back to the same text.
#include "foundation/IniFileEx.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = ::memfd_create("ini-fuzz", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    {
        TMemIniFile ini(QString::fromStdString("/proc/self/fd/" + std::to_string(fd)));
        QStringList sections;
        ini.ReadSections(sections);
        for (const QString& section : sections) {
            QStringList keys, values;
            ini.ReadSection(section, keys);
            ini.ReadSectionValues(section, values);
            for (const QString& key : keys) {
                ini.ReadString(section, key, QString());
                ini.ReadInteger(section, key, 0);
                ini.ReadBool(section, key, false);
                ini.ReadFloat(section, key, 0);
                ini.ReadDateTime(section, key, TDateTime());
                ini.ReadCount(section, key);
            }
        }
        const QString text = ini.GetText();
        IniDocument again;
        again.Parse(text);
        if (again.Format() != text)
            std::abort();
    }
    ::close(fd);
    return 0;
}
