#pragma once
// Drive letters map to mount points: these read /proc/self/mounts.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// Every mount point, in the order of the mount table ("\040" and the other
// octal escapes decoded). "/" is always there: first when the table lacks it
// (a chroot, an unreadable table).
QStringList MountPoints();
// The same for the text of a mount table.
QStringList MountPointsFromTable(const QByteArray& table);
// The mount point that holds path (an absolute path; not resolved through
// symbolic links): the longest mount point that is path or one of its
// parent folders. "/" when the table cannot be read.
QString MountPointOf(const QString& path);

} // namespace platform
