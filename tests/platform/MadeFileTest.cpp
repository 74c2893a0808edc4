// The clean-up's one check before it removes a file the program made: the
// file must still be the one it finished writing.
#include "platform/MadeFile.h"
#include "ReusedInode.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

std::string ReadAt(int folder, const char* name)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<missing>";
    char buf[64];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    return n < 0 ? "<unreadable>" : std::string(buf, static_cast<size_t>(n));
}

TEST(MadeFile, RemovesOnlyTheFileAsTheProgramLeftIt)
{
    enum Meanwhile { Untouched, SavedOverDeleted, WrittenInPlace };
    struct Case {
        const char* what;
        Meanwhile meanwhile;
        MadeFileRemoval result;
        const char* left; // what the name holds afterwards
    };
    const Case cases[] = {
        {"untouched", Untouched, MadeFileRemoval::Removed, "<missing>"},
        {"a new file under the same inode", SavedOverDeleted, MadeFileRemoval::Changed, "mine"},
        {"written in place", WrittenInPlace, MadeFileRemoval::Changed, "mine"},
    };
    std::string skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const int folder = ::open(dir.path().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        const int fd = ::openat(folder, "a.txt", O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(reused::Write(fd, "ours"));
        FileIdentity made;
        ASSERT_TRUE(ReadIdentity(fd, made));
        ::close(fd);
        EXPECT_TRUE(IsStillMade(folder, "a.txt", made));

        bool ran = true;
        switch (c.meanwhile) {
        case Untouched:
            break;
        case SavedOverDeleted:
            ran = reused::SaveOverDeleted(folder, "a.txt", "mine");
            break;
        case WrittenInPlace:
            ASSERT_TRUE(reused::WriteInPlace(folder, "a.txt", "mine"));
            break;
        }
        if (!ran) {
            skipped = "the system gave the new file another inode number";
            ::close(folder);
            continue;
        }
        EXPECT_EQ(IsStillMade(folder, "a.txt", made), c.result == MadeFileRemoval::Removed);
        EXPECT_EQ(RemoveMadeFile(folder, "a.txt", made), c.result);
        EXPECT_EQ(ReadAt(folder, "a.txt"), c.left);
        ::close(folder);
    }
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// On a file system that keeps whole seconds and no birth time, a rewrite in
// place within the second the program finished leaves the identity as it
// was: such an identity proves nothing, and the file stays.
TEST(MadeFile, AnIdentityThatCannotTellARewriteProvesNothing)
{
    QTemporaryDir dir;
    const int fd = ::open((dir.path() + QStringLiteral("/a.txt")).toLocal8Bit().constData(),
                          O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    FileIdentity real;
    ASSERT_TRUE(ReadIdentity(fd, real));
    ::close(fd);
    if (real.Changed.tv_nsec == 0) GTEST_SKIP() << "this file system keeps whole seconds";
    FileIdentity coarse = real; // as such a file system reports it
    coarse.Changed.tv_nsec = 0;
    coarse.HasBirth = false;
    coarse.Born = timespec{};
    FileIdentity coarseBorn = coarse; // a birth time does not move with a rewrite
    coarseBorn.HasBirth = true;
    coarseBorn.Born = timespec{1700000000, 123};
    FileIdentity none = real;
    none.Inode = 0;
    struct Case {
        const char* what;
        FileIdentity made;
        FileIdentity now;
        bool provable;
    };
    const Case cases[] = {
        {"fine change time", real, real, true},
        {"whole seconds, no birth time", coarse, coarse, false},
        {"whole seconds with a birth time", coarseBorn, coarseBorn, false},
        {"unreadable when made", none, none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ProvablyUnchanged(c.made, c.now), c.provable);
    }
}

} // namespace
