#pragma once
// A small tmpfs mounted for one test, so that moves and trashing across file
// systems run against a real second file system. Mounting needs privileges;
// where it is not allowed the test skips with a message.
#include "platform/NativeName.h"

#include <QString>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>

class TmpfsMount {
public:
    explicit TmpfsMount(const QString& folder) : folder_(platform::ToNativeName(folder))
    {
        ::mkdir(folder_.c_str(), 0755);
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=8m,mode=0755") == 0) {
            mounted_ = true;
        } else {
            error_ = std::strerror(errno);
        }
    }
    ~TmpfsMount()
    {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    std::string Error() const { return error_; }

private:
    std::string folder_;
    bool mounted_ = false;
    std::string error_;
};
