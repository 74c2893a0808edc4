#pragma once
// A folder that cannot be listed, for one test: mode 0000, and for root (who
// lists any folder) the calling thread's effective capabilities lose
// CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH meanwhile. A worker thread started
// in between inherits that. Everything comes back at the end, so the
// temporary folder can be removed. With mode 0644 its names can be read but
// none of its entries reached; with 0300 its entries can be reached but
// not listed.
#include "TreeFixture.h"

#include <QString>
#include <cstdlib>
#include <dirent.h>
#include <linux/capability.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// The calling thread without CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH while
// it lives, so that root meets permissions as any user does.
class LoweredDac {
public:
    LoweredDac()
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (::syscall(SYS_capget, &header, saved_) == 0) {
            haveSaved_ = true;
            __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
            lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
            ::syscall(SYS_capset, &header, lowered);
        }
    }
    ~LoweredDac()
    {
        if (haveSaved_) {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            ::syscall(SYS_capset, &header, saved_);
        }
    }
    LoweredDac(const LoweredDac&) = delete;
    LoweredDac& operator=(const LoweredDac&) = delete;

private:
    __user_cap_data_struct saved_[2] = {};
    bool haveSaved_ = false;
};

class UnlistableFolder {
public:
    explicit UnlistableFolder(const QString& path, mode_t mode = 0000) : path_(tree::N(path))
    {
        ::chmod(path_.c_str(), mode);
        dac_.emplace();
        struct stat inside {};
        if (!(mode & S_IXUSR) && ::stat((path_ + "/.").c_str(), &inside) == 0)
            error_ = "the folder can still be searched (capabilities could not be lowered)";
        if (!(mode & S_IRUSR)) {
            if (DIR* d = ::opendir(path_.c_str())) {
                ::closedir(d);
                error_ = "the folder can still be listed (capabilities could not be lowered)";
            }
        }
    }
    ~UnlistableFolder()
    {
        dac_.reset();
        ::chmod(path_.c_str(), 0755);
    }
    UnlistableFolder(const UnlistableFolder&) = delete;
    UnlistableFolder& operator=(const UnlistableFolder&) = delete;

    // Empty when the folder really cannot be listed now.
    std::string Error() const { return error_; }

private:
    std::string path_;
    std::optional<LoweredDac> dac_;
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
