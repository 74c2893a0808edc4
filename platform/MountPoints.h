#pragma once
// Drive letters map to mount points: these read /proc/self/mounts.
#include <QString>
#include <QStringList>

namespace platform {

// Every mount point, in the order of the mount table ("\040" and the other
// octal escapes decoded).
QStringList MountPoints();
// The mount point that holds path (an absolute path; not resolved through
// symbolic links): the longest mount point that is path or one of its
// parent folders. "/" when the table cannot be read.
QString MountPointOf(const QString& path);

} // namespace platform
