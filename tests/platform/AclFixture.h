#pragma once
// A file with an access ACL for the tests of what replaces it: the owner
// rw, a named user (the caller itself) rw, the owning group nothing, the
// mask rw, others nothing. Its mode then reads 0660: the group bits are the
// mask, and a writer that takes the mode alone hands the owning group read
// and write.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace aclfixture {

inline constexpr const char* kAttribute = "system.posix_acl_access";

// The attribute's bytes: a version word, then tag, permissions, id.
inline std::string Value(std::uint16_t groupBits = 0)
{
    std::string v;
    const auto put = [&v](std::uint32_t x, int bytes) {
        for (int i = 0; i < bytes; ++i)
            v += static_cast<char>((x >> (8 * i)) & 0xff);
    };
    put(2, 4);
    const std::uint32_t undefined = 0xffffffffu;
    const struct {
        std::uint16_t tag, perm;
        std::uint32_t id;
    } entries[] = {
        {0x01, 6, undefined},               // the owner
        {0x02, 6, std::uint32_t(::geteuid())}, // a named user
        {0x04, groupBits, undefined},       // the owning group
        {0x10, 6, undefined},               // the mask
        {0x20, 0, undefined},               // others
    };
    for (const auto& e : entries) {
        put(e.tag, 2);
        put(e.perm, 2);
        put(e.id, 4);
    }
    return v;
}

// Gives path the ACL above; empty, or why the file system takes none.
inline std::string Give(const std::string& path, std::uint16_t groupBits = 0)
{
    const std::string v = Value(groupBits);
    if (::setxattr(path.c_str(), kAttribute, v.data(), v.size(), 0) == 0)
        return {};
    return "this file system takes no ACL (" + std::string(std::strerror(errno)) + ")";
}

// The ACL path has, as its attribute holds it; empty where none.
inline std::string Of(const std::string& path)
{
    char buf[512];
    const ssize_t n = ::getxattr(path.c_str(), kAttribute, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

inline mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace aclfixture
