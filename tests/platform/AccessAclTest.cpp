// New contents keep the ACL of the file they replace, and where it cannot be
// given, the owning group gets its own entry's bits, not the mask's.
#include "platform/AccessAcl.h"
#include "tests/platform/AclFixture.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// A new file's descriptor, mode 0660 as a writer that took the old mode
// alone would leave it.
int NewContents(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::fchmod(fd, 0660);
    return fd;
}

TEST(AccessAcl, TheReplacedFilesAclGoesToTheNewContents)
{
    enum Old { WithAcl, WithoutAcl, LinkToOneWithAcl, Missing };
    struct Case {
        const char* name;
        Old old;
        AclCarried carried;
        bool hasAcl;  // the new contents
        mode_t mode;  // theirs afterwards
    };
    const Case cases[] = {
        // The mask still reads rw in the group bits; the owning group's own
        // entry gives nothing, and the ACL says so.
        {"an ACL", WithAcl, AclCarried::Kept, true, 0660},
        {"no ACL: the writer's mode stands", WithoutAcl, AclCarried::None, false, 0660},
        {"a link is no file replaced", LinkToOneWithAcl, AclCarried::None, false, 0660},
        {"nothing there", Missing, AclCarried::None, false, 0660},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const std::string root = dir.path().toStdString();
        const std::string old = root + "/old";
        if (c.old != Missing) {
            const int fd = ::open((root + "/target").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0660);
            ASSERT_GE(fd, 0);
            ::close(fd);
            if (c.old != WithoutAcl) {
                const std::string why = aclfixture::Give(root + "/target");
                if (!why.empty())
                    GTEST_SKIP() << why;
            }
            if (c.old == LinkToOneWithAcl)
                ASSERT_EQ(::symlink("target", old.c_str()), 0);
            else
                ASSERT_EQ(::rename((root + "/target").c_str(), old.c_str()), 0);
        }
        const int fd = NewContents(root + "/new");
        ASSERT_GE(fd, 0);
        EXPECT_EQ(CarryAccessAcl(AT_FDCWD, old.c_str(), fd), c.carried);
        ::close(fd);
        EXPECT_EQ(!aclfixture::Of(root + "/new").empty(), c.hasAcl);
        if (c.hasAcl) {
            EXPECT_EQ(aclfixture::Of(root + "/new"), aclfixture::Of(old));
        }
        EXPECT_EQ(aclfixture::ModeOf(root + "/new"), c.mode);
    }
}

// An ACL the new contents cannot take (here one the system refuses): the
// group bits become the owning group's entry, never the mask.
TEST(AccessAcl, WhereTheAclCannotBeGivenTheGroupGetsItsOwnEntry)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/new";
    for (const std::uint16_t group : {0, 4}) {
        SCOPED_TRACE(group);
        ::unlink(path.c_str());
        const int fd = NewContents(path);
        ASSERT_GE(fd, 0);
        // Two owner entries: a value the system never takes.
        std::string refused = aclfixture::Value(group);
        refused.replace(12, 2, std::string("\x01\x00", 2));
        EXPECT_EQ(GiveAccessAcl(refused, fd), AclCarried::NotKept);
        ::close(fd);
        EXPECT_EQ(aclfixture::ModeOf(path), mode_t(0600 | (group << 3)));
        EXPECT_EQ(aclfixture::Of(path), "");
    }
}

TEST(AccessAcl, TheOwningGroupsBitsAreReadOnlyFromAWellFormedAcl)
{
    const std::string good = aclfixture::Value(5);
    struct Case {
        const char* name;
        std::string value;
        int bits;
    };
    const Case cases[] = {
        {"well formed", good, 5},
        {"empty", "", -1},
        {"cut inside an entry", good.substr(0, good.size() - 3), -1},
        {"another version", std::string("\x03\x00\x00\x00", 4) + good.substr(4), -1},
        {"no owning group entry", good.substr(0, 20) + good.substr(28), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AclOwningGroupBits(c.value.data(), c.value.size()), c.bits);
    }
}

} // namespace
