#pragma once
// What another program does to a file this program made, for the tests of
// its clean-up: saves a file of its own under the name once the made one is
// deleted, on the inode number the made one had (ext4 hands a freed number to
// the next file made in the folder, unless a lower one is free: files made
// meanwhile take those, and go again), or writes into it in place.
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace reused {

inline bool Write(int fd, const std::string& content)
{
    return ::pwrite(fd, content.data(), content.size(), 0) == static_cast<ssize_t>(content.size());
}

// Deletes name in the open folder and saves content under it as a new file.
// True when the new file took the inode number the deleted one had; false
// (and the new file in place all the same) when the system gave another.
inline bool SaveOverDeleted(int folder, const char* name, const std::string& content)
{
    struct stat old {};
    if (::fstatat(folder, name, &old, AT_SYMLINK_NOFOLLOW) != 0 || ::unlinkat(folder, name, 0) != 0)
        return false;
    constexpr int kTries = 16;
    bool same = false;
    int decoys = 0;
    for (; decoys < kTries; ++decoys) {
        const int fd = ::openat(folder, name, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            break;
        struct stat now {};
        const bool written = Write(fd, content) && ::fstat(fd, &now) == 0;
        ::close(fd);
        same = written && now.st_ino == old.st_ino;
        if (same || !written)
            break;
        // A lower free number: kept busy under another name for now.
        const std::string decoy = ".decoy-" + std::to_string(decoys);
        if (::renameat(folder, name, folder, decoy.c_str()) != 0)
            break;
    }
    for (int i = 0; i < decoys; ++i)
        ::unlinkat(folder, (".decoy-" + std::to_string(i)).c_str(), 0);
    struct stat left {};
    if (!same && ::fstatat(folder, name, &left, AT_SYMLINK_NOFOLLOW) != 0) {
        // The last try went to a decoy: save it once more.
        const int fd = ::openat(folder, name, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) {
            Write(fd, content);
            ::close(fd);
        }
    }
    return same;
}

// Writes content over the start of name in the open folder, in place.
inline bool WriteInPlace(int folder, const char* name, const std::string& content)
{
    const int fd = ::openat(folder, name, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = Write(fd, content);
    return ::close(fd) == 0 && written;
}

// Saves a file of the same size, all fill, over the one name in the open
// folder that starts with prefix (a hidden name the program writes under);
// returns that name, empty when there is none.
inline std::string SaveOverPrefixed(int folder, const std::string& prefix, char fill)
{
    const int listed = ::dup(folder);
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir)
        return {};
    std::string name;
    while (const dirent* e = ::readdir(dir))
        if (std::string(e->d_name).rfind(prefix, 0) == 0)
            name = e->d_name;
    ::closedir(dir);
    struct stat st {};
    if (name.empty() || ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    SaveOverDeleted(folder, name.c_str(), std::string(static_cast<size_t>(st.st_size), fill));
    return name;
}

} // namespace reused
