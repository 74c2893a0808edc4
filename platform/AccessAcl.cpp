#include "platform/AccessAcl.h"

#include "platform/MadeFile.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr std::uint32_t kAclVersion = 2;
constexpr std::uint16_t kAclGroupObj = 0x04;
constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kEntrySize = 8; // tag, permissions, id

std::uint32_t LittleEndian(const char* p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

// The attribute read through the descriptor fd (an O_PATH one: through its
// /proc name, which needs no right to read the file); empty where the file
// has none or it cannot be read.
std::string ReadAccessAcl(int fd)
{
    const std::string proc = ProcPathOf(fd);
    std::string value;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = ::getxattr(proc.c_str(), kAccessAcl, nullptr, 0);
        if (size <= 0) return {};
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::getxattr(proc.c_str(), kAccessAcl, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return value;
        }
        if (errno != ERANGE) return {}; // grew meanwhile: asked again
    }
    return {};
}

} // namespace

int AclOwningGroupBits(const char* value, std::size_t size)
{
    if (size < kHeaderSize || (size - kHeaderSize) % kEntrySize != 0 || LittleEndian(value, 4) != kAclVersion)
        return -1;
    for (std::size_t at = kHeaderSize; at < size; at += kEntrySize) {
        if (LittleEndian(value + at, 2) == kAclGroupObj)
            return static_cast<int>(LittleEndian(value + at + 2, 2) & 07);
    }
    return -1;
}

AclCarried GiveAccessAcl(const std::string& value, int fd)
{
    if (value.empty()) return AclCarried::None;
    // An O_PATH descriptor (a file the caller may not read) takes it through
    // its /proc name.
    if (::fsetxattr(fd, kAccessAcl, value.data(), value.size(), 0) == 0
        || (errno == EBADF && ::setxattr(ProcPathOf(fd).c_str(), kAccessAcl, value.data(), value.size(), 0) == 0))
        return AclCarried::Kept;
    // The mode alone: its group bits as the owning group's entry has them,
    // none where the ACL tells none.
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        const int group = AclOwningGroupBits(value.data(), value.size());
        const mode_t mode = (st.st_mode & 07707) | (static_cast<mode_t>(group < 0 ? 0 : group) << 3);
        if (::fchmod(fd, mode) != 0 && errno == EBADF)
            ::chmod(ProcPathOf(fd).c_str(), mode);
    }
    return AclCarried::NotKept;
}

AclCarried CarryAccessAcl(int folder, const char* name, int fd)
{
    const int replaced = ::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (replaced < 0) return AclCarried::None;
    struct stat st {};
    std::string value;
    if (::fstat(replaced, &st) == 0 && S_ISREG(st.st_mode)) value = ReadAccessAcl(replaced);
    ::close(replaced);
    return GiveAccessAcl(value, fd);
}

} // namespace platform
