/*
 * Lists mount points from the mount table and finds the one that holds a path. MountPoints feeds
 * /proc/self/mounts to MountPointsFromTable, which keeps the second field of each line with its
 * octal escapes undone. MountPointOf picks the longest match from that list, and FileSystemOf adds
 * statvfs sizes after resolving the path's links.
 */
#include "platform/MountPoints.h"

#include "platform/NativeName.h"
#include "platform/PathParts.h"

#include <QFile>

#include <sys/statvfs.h>

#include <cstdlib>
#include <memory>

namespace platform {

namespace {

// The mount table escapes blanks, tabs, newlines and backslashes as \ooo.
std::string Unescape(const QByteArray& field)
{
    std::string out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        // Only a backslash with three more characters after it is decoded, so "/mnt/my\040disk"
        // gives "/mnt/my disk"; a backslash not followed by three octal digits is copied as it is.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray oct = field.mid(i + 1, 3);
            bool ok = false;
            const int v = oct.toInt(&ok, 8);
            if (ok && oct.size() == 3) {
                out += static_cast<char>(v);
                i += 3;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace

QStringList MountPointsFromTable(const QByteArray& table)
{
    QStringList points;
    const QList<QByteArray> lines = table.split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        // A blank line, such as the one after the last newline, has a single field and is skipped;
        // a mount point mounted twice is listed twice.
        if (fields.size() >= 2)
            points.append(FromNativeName(Unescape(fields.at(1))));
    }
    // In a chroot the root is no mount of its own, yet it holds every path.
    if (!points.contains(QStringLiteral("/")))
        points.prepend(QStringLiteral("/"));
    return points;
}

QStringList MountPoints()
{
    QFile file(QStringLiteral("/proc/self/mounts"));
    if (!file.open(QIODevice::ReadOnly))
        return MountPointsFromTable({});
    return MountPointsFromTable(file.readAll());
}

QString MountPointOf(const QString& path)
{
    QString best = QStringLiteral("/");
    for (const QString& mp : MountPoints()) {
        // Only a longer match can replace the best one. With "/", "/home" and "/home/u/data"
        // mounted, "/home/u/data/x" ends at "/home/u/data" whatever the table order.
        if (mp.size() <= best.size())
            continue;
        if (path == mp || IsBelow(path, mp))
            best = mp;
    }
    return best;
}

bool FileSystemOf(const QString& path, FileSystemSpace& out)
{
    const std::string native = ToNativeName(path);
    struct statvfs vfs {};
    if (statvfs(native.c_str(), &vfs) != 0)
        return false;
    // realpath resolves links, so the mount point is the one at the real location; where it fails,
    // the path is matched as given.
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(native.c_str(), nullptr), &std::free);
    out.mountPoint = MountPointOf(real ? FromNativeName(real.get()) : path);
    out.total = quint64(vfs.f_blocks) * vfs.f_frsize;
    out.free = quint64(vfs.f_bfree) * vfs.f_frsize;
    return true;
}

} // namespace platform
