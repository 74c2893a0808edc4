#include "platform/ProgramTempFolder.h"

#include "platform/Exception.h"
#include "platform/NativeName.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString MakeProgramTempFolder(const QString& parent, const QString& prefix)
{
    QString folder = parent.isEmpty() ? QDir::tempPath() : parent;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    std::string templ = ToNativeName(folder + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX"));
    if (!::mkdtemp(templ.data()))
        ThrowLastOsError(folder);
    const QString made = FromNativeName(templ);
    const std::string marker = templ + "/" + kProgramTempMarker;
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        ::rmdir(templ.c_str());
        throw OsError(err, made);
    }
    ::close(fd);
    return made;
}

bool IsProgramTempFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat st {};
    const std::string native = ToNativeName(path);
    if (::lstat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    const std::string marker = native + "/" + kProgramTempMarker;
    return ::lstat(marker.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool RemoveProgramTempFolder(const QString& path)
{
    if (!IsProgramTempFolder(path))
        return false;
    // removeRecursively deletes links as entries and does not descend them.
    QDir(path).removeRecursively();
    return !QFileInfo::exists(path);
}

} // namespace platform
