#pragma once
// A folder that cannot be listed, for one test: mode 0000, and for root (who
// lists any folder) the calling thread's effective capabilities lose
// CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH meanwhile. A worker thread started
// in between inherits that. Everything comes back at the end, so the
// temporary folder can be removed.
#include "TreeFixture.h"

#include <QString>
#include <cstdlib>
#include <dirent.h>
#include <linux/capability.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

class UnlistableFolder {
public:
    explicit UnlistableFolder(const QString& path) : path_(tree::N(path))
    {
        ::chmod(path_.c_str(), 0000);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (::syscall(SYS_capget, &header, saved_) == 0) {
            haveSaved_ = true;
            __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
            lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
            ::syscall(SYS_capset, &header, lowered);
        }
        if (DIR* d = ::opendir(path_.c_str())) {
            ::closedir(d);
            error_ = "the folder can still be listed (capabilities could not be lowered)";
        }
    }
    ~UnlistableFolder()
    {
        if (haveSaved_) {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            ::syscall(SYS_capset, &header, saved_);
        }
        ::chmod(path_.c_str(), 0755);
    }
    UnlistableFolder(const UnlistableFolder&) = delete;
    UnlistableFolder& operator=(const UnlistableFolder&) = delete;

    // Empty when the folder really cannot be listed now.
    std::string Error() const { return error_; }

private:
    std::string path_;
    __user_cap_data_struct saved_[2] = {};
    bool haveSaved_ = false;
    std::string error_;
};

#define UNLISTABLE_OR_SKIP(folder)                                                                     \
    do {                                                                                               \
        if (!(folder).Error().empty()) {                                                               \
            const char* required = std::getenv("VESK2_REQUIRE_FAULT_TESTS");                           \
            if (required && std::string(required) == "1")                                              \
                GTEST_FAIL() << (folder).Error();                                                      \
            GTEST_SKIP() << (folder).Error();                                                          \
        }                                                                                              \
    } while (false)
