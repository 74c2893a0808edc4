#include "platform/PendingTarget.h"

#include "platform/Exception.h"
#include "platform/RenameFallback.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

PendingTarget::~PendingTarget() { Discard(); }

MadeFileRemoval PendingTarget::Discard()
{
    // The file as this program leaves it, written in part.
    if (fd_ >= 0) {
        ReadIdentity(fd_, made_);
        ::close(fd_);
        fd_ = -1;
    }
    if (path_.empty()) return MadeFileRemoval::Gone;
    const MadeFileRemoval result = RemoveMadeFile(folder_, path_.c_str(), made_);
    Release();
    return result;
}

std::string PendingTarget::MakeBeside(const std::string& target, const char* kind, const QString& display, int& fd)
{
    const std::size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : target.substr(0, slash);
    std::string name = folder + (folder == "/" ? "" : "/") + ".vesk2-" + kind + "-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) throw OsError(errno, display);
    return name;
}

int PendingTarget::CloseFd()
{
    const int fd = fd_;
    fd_ = -1;
    if (fd < 0) return 0;
    const int unknown = ReadIdentity(fd, made_) ? 0 : errno;
    if (::close(fd) != 0) return errno;
    return unknown;
}

void PendingTarget::CommitTo(const std::string& target, const QString& display)
{
    if (const int err = CloseFd()) throw OsError(err, display);
    if (::renameat(folder_, path_.c_str(), folder_, target.c_str()) != 0) throw OsError(errno, display);
    Release();
}

void PendingTarget::CommitOver(const std::string& target, const LookedEntry& replaced, const QString& display)
{
    if (!StillLookedEntryAt(folder_, target.c_str(), replaced)) ThrowChangedSinceLooked(display);
    CommitTo(target, display);
}

void PendingTarget::CommitNew(const std::string& target, const QString& display)
{
    if (const int err = CloseFd()) throw OsError(err, display);
    if (::renameat2(folder_, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) throw OsError(errno, display);
        // A file system without the flag: the fallback never replaces either.
        detail::RenameNoReplaceFallback(path_, target);
    }
    Release();
}

void ThrowChangedSinceLooked(const QString& display)
{
    throw OsError(OsError::WholeMessage{}, EEXIST,
                  QStringLiteral("%1: 調べた後に変更されたため、置き換えませんでした").arg(display));
}

mode_t NewFileMode()
{
    // umask() can only be read by setting it; read once.
    static const mode_t mask = [] {
        const mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return 0666 & ~mask;
}

} // namespace platform
