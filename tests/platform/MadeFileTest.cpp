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

} // namespace
