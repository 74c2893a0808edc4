#pragma once
// Small trees for the primitive and walker tests, made in a temporary folder
// through the native names (so names that are not UTF-8 work too).
#include "platform/NativeName.h"

#include <QDirIterator>
#include <QString>
#include <QTemporaryDir>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tree {

inline std::string N(const QString& p)
{
    return platform::ToNativeName(p);
}

inline void File(const QString& path, const std::string& data = std::string(), mode_t mode = 0644)
{
    const int fd = ::open(N(path).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    if (fd < 0) return;
    if (!data.empty() && ::write(fd, data.data(), data.size()) < 0) {
    }
    ::close(fd);
    ::chmod(N(path).c_str(), mode);
}

inline void Dir(const QString& path, mode_t mode = 0755)
{
    ::mkdir(N(path).c_str(), mode);
    ::chmod(N(path).c_str(), mode);
}

inline void Link(const QString& target, const QString& path)
{
    if (::symlink(N(target).c_str(), N(path).c_str()) != 0) {
    }
}

inline bool Exists(const QString& path)
{
    struct stat st {};
    return ::lstat(N(path).c_str(), &st) == 0;
}

inline std::string Read(const QString& path)
{
    std::string out;
    const int fd = ::open(N(path).c_str(), O_RDONLY);
    if (fd < 0) return "<missing>";
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return out;
}

// Open descriptors of the process, to see that a walk closes its searches.
inline int OpenDescriptors()
{
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d)) ++n;
        ::closedir(d);
    }
    return n;
}

// What an outside entry is: its kind, mode, time of last change and bytes.
using Snapshot = std::map<std::string, std::string>;

inline Snapshot SnapshotOf(const QString& folder)
{
    Snapshot out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        if (::lstat(N(path).c_str(), &st) != 0)
            continue;
        out[N(path)] = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "."
                       + std::to_string(st.st_mtim.tv_nsec) + " " + (S_ISREG(st.st_mode) ? Read(path) : std::string());
    }
    out[N(folder)] = Snapshot::mapped_type("listed");
    return out;
}

} // namespace tree
