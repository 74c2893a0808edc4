// The check every act makes first: is the name still the entry looked at?
#include "platform/LookedEntry.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// Writes content to name inside folder. Returns false when the file cannot be opened or the write
// is short.
bool Save(int folder, const char* name, const std::string& content)
{
    const int fd = ::openat(folder, name, O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ::close(fd);
    return ok;
}

TEST(LookedEntry, NameIsStillTheEntryOnlyWhileNothingChangedIt)
{
    enum Meanwhile { Untouched, Chmodded, WrittenInPlace, WrittenWithTimePutBack, SavedByRename, Removed, FolderGainedAnEntry };
    struct Case {
        const char* what;
        bool folder;
        Meanwhile meanwhile;
        bool still;
        int err; // errno when not still
    };
    // Only the untouched file and the folder that gained an entry count as still the entry looked
    // at. For a folder, a new entry inside it is not a change of the entry itself.
    const Case cases[] = {
        {"untouched file", false, Untouched, true, 0},
        // Its status change time moved: what else changed cannot be told.
        {"mode changed only", false, Chmodded, false, 0},
        {"written in place", false, WrittenInPlace, false, 0},
        // Same size, its modification time set back by the writer.
        {"written in place with its time put back", false, WrittenWithTimePutBack, false, 0},
        {"another file saved over it by rename", false, SavedByRename, false, 0},
        {"removed", false, Removed, false, ENOENT},
        {"folder with a new entry", true, FolderGainedAnEntry, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const int folder = ::open(dir.path().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        if (c.folder)
            ASSERT_EQ(::mkdirat(folder, "e", 0755), 0);
        else
            ASSERT_TRUE(Save(folder, "e", "first"));
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW records the entry itself, as StillLookedEntryAt is later asked about
        // the same name.
        ASSERT_EQ(::fstatat(folder, "e", &st, AT_SYMLINK_NOFOLLOW), 0);
        const LookedEntry looked = LookedAt(st);
        // A change time of its own, on a clock with coarse steps too.
        ::usleep(20000);
        switch (c.meanwhile) {
        case Untouched:
            break;
        case Chmodded:
            ASSERT_EQ(::fchmodat(folder, "e", 0600, 0), 0);
            break;
        case WrittenInPlace: {
            const int fd = ::openat(folder, "e", O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            // Seven bytes over the five of "first", so the size changes as well as the times.
            ASSERT_EQ(::pwrite(fd, "secondx", 7, 0), 7);
            ::close(fd);
            break;
        }
        case WrittenWithTimePutBack: {
            const int fd = ::openat(folder, "e", O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            // Same five bytes and the old access and modification times restored. Setting times
            // itself moves the status change time, which is what must still give this case away.
            ASSERT_EQ(::pwrite(fd, "FIRST", 5, 0), 5);
            const timespec times[2] = {st.st_atim, st.st_mtim};
            ASSERT_EQ(::futimens(fd, times), 0);
            ::close(fd);
            break;
        }
        case SavedByRename:
            ASSERT_TRUE(Save(folder, "e.new", "first"));
            // The replacement has the same content "first" but is a different file under the name.
            ASSERT_EQ(::renameat(folder, "e.new", folder, "e"), 0);
            break;
        case Removed:
            ASSERT_EQ(::unlinkat(folder, "e", 0), 0);
            break;
        case FolderGainedAnEntry:
            ASSERT_TRUE(Save(folder, "e/inside", "x"));
            break;
        }
        // errno is seeded with a value none of the cases expect. The expectations can pass only if
        // StillLookedEntryAt writes errno itself, to 0 for a changed entry and ENOENT for a
        // removed one.
        errno = 12345;
        const bool still = StillLookedEntryAt(folder, "e", looked);
        const int err = errno;
        EXPECT_EQ(still, c.still);
        if (!c.still) {
            EXPECT_EQ(err, c.err);
        }
        ::close(folder);
    }
}

TEST(LookedEntry, NothingLookedAtNeverMatches)
{
    struct stat st {};
    ASSERT_EQ(::stat(".", &st), 0);
    // A default-constructed LookedEntry matches no real entry, while one taken from the same stat
    // does.
    EXPECT_FALSE(IsLookedEntry(st, LookedEntry{}));
    EXPECT_TRUE(IsLookedEntry(st, LookedAt(st)));
}

} // namespace
