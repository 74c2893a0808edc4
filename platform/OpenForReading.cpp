#include "platform/OpenForReading.h"

#include "platform/NativeName.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

SpecialFileError::SpecialFileError(const QString& path)
    : OsError(OsError::WholeMessage{}, EINVAL,
              QStringLiteral("%1: 特殊ファイル(FIFO・ソケット・デバイス)はコピーしません").arg(path))
{
}

int OpenForReading(const QString& path)
{
    const int fd = OpenRegularFile(ToNativeName(path).c_str());
    if (fd >= 0)
        return fd;
    // OpenRegularFile's own refusal; open itself never gives EINVAL for a
    // plain read of an existing name.
    if (errno == EINVAL)
        throw SpecialFileError(path);
    throw OsError(errno, path);
}

void RefuseSpecialFile(const QString& path)
{
    const int fd = OpenRegularFile(ToNativeName(path).c_str());
    if (fd >= 0)
        ::close(fd);
    else if (errno == EINVAL)
        throw SpecialFileError(path);
}

} // namespace platform
