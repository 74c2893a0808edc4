#include "platform/OpenFolder.h"

#include "platform/Exception.h"
#include "platform/NativeName.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

OpenFolder::OpenFolder(const QString& path, bool followLink) : path_(path), followLink_(followLink)
{
    // O_PATH: the descriptor only names the folder for the *at calls, which
    // check the rights as the path would.
    fd_ = ::open(ToNativeName(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd_ < 0) throw OsError(errno, path);
}

OpenFolder::~OpenFolder()
{
    ::close(fd_);
}

QString OpenFolder::PathOf(const QString& name) const
{
    return path_.endsWith(u'/') ? path_ + name : path_ + u'/' + name;
}

} // namespace platform
