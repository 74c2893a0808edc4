#pragma once
// Drive letters map to mount points: these read /proc/self/mounts.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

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

// The file system that holds path, read through the path's own bytes (a
// name that is not UTF-8 as well): its mount point, found after symbolic
// links are resolved, and its size and free bytes. False when the path
// cannot be looked at.
struct FileSystemSpace {
    QString mountPoint;
    quint64 total = 0;
    quint64 free = 0;
};
bool FileSystemOf(const QString& path, FileSystemSpace& out);

} // namespace platform
