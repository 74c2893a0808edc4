#pragma once
// A small tmpfs mounted for one test, so that a full disk, moves and
// trashing across file systems run against a real second file system (or
// a bind mount, a second mount of the same one).
//
// Root mounts it directly. Any other user mounts it inside a user and mount
// namespace of the test process's own (made on the first mount, once per
// process): the user's id maps to itself, and the capabilities the namespace
// gives are raised only around mount and unmount, so the test itself runs
// with the user's own rights. Where neither works, TMPFS_OR_SKIP skips the
// test with the reason, notes the reason in $VESK2_FAULT_TEST_NOTES (which
// ./test.sh reports once at its end), and fails instead of skipping when
// $VESK2_REQUIRE_FAULT_TESTS is 1 (CI).
#include "platform/NativeName.h"

#include <QString>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tmpfs_detail {

// CAP_SYS_ADMIN in the effective set, or none at all.
inline bool SetAdminCapability(bool on)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    data[0].effective = on ? (data[0].permitted & (1u << CAP_SYS_ADMIN)) : 0;
    data[1].effective = 0;
    return ::syscall(SYS_capset, &header, data) == 0;
}

inline bool WriteProcFile(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

inline int ThreadCount()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return 0;
}

// Enters the process's own user and mount namespace once; later calls give
// the first call's outcome. Empty on success, else why not.
inline std::string EnterOwnNamespace()
{
    static const std::string outcome = [] {
        if (const int threads = ThreadCount(); threads > 1)
            return "the test process already runs " + std::to_string(threads) +
                   " threads, and only a single-threaded process may enter a user namespace";
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("unprivileged user namespaces are not allowed here (unshare: ") + std::strerror(errno) +
                   ")";
        if (!WriteProcFile("/proc/self/setgroups", "deny") ||
            !WriteProcFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !WriteProcFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            return std::string("the user namespace cannot map the user's id: ") + std::strerror(errno);
        // Nothing mounted here reaches the rest of the system.
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        SetAdminCapability(false);
        return std::string();
    }();
    return outcome;
}

} // namespace tmpfs_detail

class TmpfsMount {
public:
    // type: "tmpfs", or "ramfs" for a file system that takes no extended
    // attributes.
    explicit TmpfsMount(const QString& folder, const char* type = "tmpfs")
        : folder_(platform::ToNativeName(folder)), type_(type)
    {
        Establish();
    }
    // Not a tmpfs: the folder source bind-mounted at folder, a second mount
    // of the same file system.
    struct BindOf {
        QString source;
    };
    TmpfsMount(const QString& folder, const BindOf& bind)
        : folder_(platform::ToNativeName(folder)), source_(platform::ToNativeName(bind.source))
    {
        Establish();
    }
    ~TmpfsMount()
    {
        if (!mounted_)
            return;
        if (inNamespace_)
            tmpfs_detail::SetAdminCapability(true);
        ::umount2(folder_.c_str(), MNT_DETACH);
        if (inNamespace_)
            tmpfs_detail::SetAdminCapability(false);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool Mounted() const { return mounted_; }
    std::string Error() const { return error_; }

    // Remounts it read-only: a folder that nobody, root included, can write.
    bool MakeReadOnly()
    {
        if (inNamespace_)
            tmpfs_detail::SetAdminCapability(true);
        const bool ok = ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        if (!ok)
            error_ = std::string("remount read-only: ") + std::strerror(errno);
        if (inNamespace_)
            tmpfs_detail::SetAdminCapability(false);
        return ok;
    }

    // Where the fault tests report that they could not run (see the top).
    static void Note(const std::string& reason)
    {
        const char* notes = std::getenv("VESK2_FAULT_TEST_NOTES");
        if (!notes || !*notes)
            return;
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        const std::string line = std::string(test ? test->test_suite_name() : "?") + "." +
                                 (test ? test->name() : "?") + ": " + reason + "\n";
        const int fd = ::open(notes, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size()); // one write: lines never interleave
        ::close(fd);
    }
    static bool Required()
    {
        const char* v = std::getenv("VESK2_REQUIRE_FAULT_TESTS");
        return v && std::string(v) == "1";
    }

private:
    void Establish()
    {
        ::mkdir(folder_.c_str(), 0755);
        if (Mount())
            return;
        if (errno != EPERM) {
            error_ = std::string("mount: ") + std::strerror(errno);
            return;
        }
        error_ = tmpfs_detail::EnterOwnNamespace();
        if (!error_.empty())
            return;
        inNamespace_ = true;
        tmpfs_detail::SetAdminCapability(true);
        if (!Mount())
            error_ = std::string("mount inside the test's user namespace: ") + std::strerror(errno);
        tmpfs_detail::SetAdminCapability(false);
    }
    bool Mount()
    {
        if (type_)
            mounted_ = ::mount(type_, folder_.c_str(), type_, 0, "size=8m,mode=0755") == 0;
        else
            mounted_ = ::mount(source_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) == 0;
        return mounted_;
    }

    std::string folder_;
    const char* type_ = nullptr; // null: a bind mount of source_
    std::string source_;
    bool mounted_ = false;
    bool inNamespace_ = false;
    std::string error_;
};

// In a test body: stops the test unless the tmpfs is mounted.
#define TMPFS_OR_SKIP(mount)                                                                            \
    do {                                                                                                \
        if (!(mount).Mounted()) {                                                                       \
            TmpfsMount::Note((mount).Error());                                                          \
            if (TmpfsMount::Required())                                                                 \
                GTEST_FAIL() << "cannot mount a tmpfs, and CI requires the fault tests: " << (mount).Error(); \
            GTEST_SKIP() << "cannot mount a tmpfs here: " << (mount).Error();                           \
        }                                                                                               \
    } while (false)
