/*
 * Applies the regular-file rule to a path a reader names: a special file becomes SpecialFileError
 * with the read wording, and any other failure becomes an OsError carrying errno and the path.
 */
#include "platform/OpenForReading.h"

#include "platform/NativeName.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>

namespace platform {

// The message is whole, so the path goes in front here and act picks the copy or the read wording.
SpecialFileError::SpecialFileError(const QString& path, SpecialFileAct act)
    : DeclinedError(OsError::WholeMessage{}, EINVAL,
              path
                  + (act == SpecialFileAct::Copy ? QStringLiteral(": 特殊ファイル(FIFO・ソケット・デバイス)はコピーしません")
                                                 : QStringLiteral(": 特殊ファイル(FIFO・ソケット・デバイス)は読み込みません")))
{
}

int OpenForReading(const QString& path)
{
    const int fd = OpenRegularFile(ToNativeName(path).c_str());
    if (fd >= 0)
        return fd;
    // The look's own refusal; fstatat and open never give EINVAL for a plain
    // read of an existing name.
    if (errno == EINVAL)
        throw SpecialFileError(path, SpecialFileAct::Read);
    throw OsError(errno, path);
}

LookedEntry RefuseSpecialFile(const QString& path)
{
    struct stat st {};
    if (LookAtRegularFile(AT_FDCWD, ToNativeName(path).c_str(), 0, st))
        return LookedAt(st);
    if (errno == EINVAL)
        throw SpecialFileError(path, SpecialFileAct::Read);
    // A missing file or a folder gets an empty look, left for the reader to report.
    return {};
}

} // namespace platform
