/*
 * Tests DirectoryReader and the single-entry look-ups against real folders built in a
 * QTemporaryDir. Each test fills the folder with files, links and subfolders through Touch and the
 * POSIX calls. It then opens a reader and calls Next until it returns false, reading errno
 * afterwards to tell a clean end (0) from a failure. The setters SetParallelLookups,
 * SetNamesAndSizes, SetNamesOnly and SetNamingGone are always called before Open. Detach is called
 * after Open or part-way through the listing. The parallel tests compare a parallel reader's
 * records, one by one, with those of a sequential reader over the same folder.
 */
#include "platform/FindFile.h"
#include "platform/NativeName.h"
#include "tests/commands/UnlistableFolder.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {
// Creates or truncates the file at path and writes data into it. The trailing chmod is needed
// because open applies its mode through the umask, and ignores the mode for a file that already
// exists. A failing ASSERT here returns from Touch only, not from the calling test.
void Touch(const QString& path, mode_t mode, const char* data = "")
{
    const int fd = ::open(ToNativeName(path).c_str(), O_CREAT | O_WRONLY | O_TRUNC, mode);
    ASSERT_GE(fd, 0);
    // An empty data string writes zero bytes, which leaves an empty file of size 0.
    ASSERT_EQ(::write(fd, data, strlen(data)), static_cast<ssize_t>(strlen(data)));
    ::close(fd);
    ::chmod(ToNativeName(path).c_str(), mode);
}
} // namespace

// Each entry covers one attribute case. "plain" is 5 bytes from "12345". Mode 0444 gives READONLY.
// A leading dot gives HIDDEN. A link gets REPARSE_POINT, plus DIRECTORY when its target is a
// folder, and reports the size of its target, so "linkfile" is 5. A dangling link keeps
// REPARSE_POINT alone with size 0.
TEST(FindFile, AttributesFollowTheLinuxRule)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    Touch(d + "/plain", 0644, "12345");
    Touch(d + "/ro", 0444);
    Touch(d + "/.hidden", 0644);
    ASSERT_EQ(::mkdir(ToNativeName(d + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("sub", ToNativeName(d + "/linkdir").c_str()), 0);
    ASSERT_EQ(::symlink("plain", ToNativeName(d + "/linkfile").c_str()), 0);
    ASSERT_EQ(::symlink("missing", ToNativeName(d + "/dangling").c_str()), 0);

    DirectoryReader r;
    ASSERT_TRUE(r.Open(d));
    std::map<QString, FindData> seen;
    FindData fd;
    while (r.Next(fd)) seen[fd.Name] = fd;
    // Next returning false with errno 0 is the normal end of a listing; the tests below expect
    // EACCES or EBADF when it ends on an error.
    EXPECT_EQ(errno, 0);

    const std::map<QString, std::pair<std::uint32_t, std::uint64_t>> expected = {
        {"plain", {FILE_ATTRIBUTE_NORMAL, 5}},
        {"ro", {FILE_ATTRIBUTE_READONLY, 0}},
        {".hidden", {FILE_ATTRIBUTE_HIDDEN, 0}},
        {"sub", {FILE_ATTRIBUTE_DIRECTORY, 0}},
        {"linkdir", {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 0}},
        {"linkfile", {FILE_ATTRIBUTE_REPARSE_POINT, 5}},
        {"dangling", {FILE_ATTRIBUTE_REPARSE_POINT, 0}},
    };
    // Seven entries and no "." or "..": Open without its second argument leaves the dot entries
    // out.
    ASSERT_EQ(seen.size(), expected.size());
    for (const auto& [name, want] : expected) {
        EXPECT_EQ(seen[name].Attributes, want.first) << name.toStdString();
        EXPECT_EQ(seen[name].Size, want.second) << name.toStdString();
    }
    EXPECT_GT(seen["plain"].LastWriteTime, kUnixEpochFileTime);
    // Mode comes from the link itself rather than its target, so the folder link still tests as a
    // symlink.
    EXPECT_TRUE(S_ISLNK(seen["linkdir"].Mode));
}

// Passing true as Open's second argument adds the dot entries; the folder is otherwise empty, so
// exactly two names match.
TEST(FindFile, DotsOnlyWhenAskedFor)
{
    QTemporaryDir dir;
    DirectoryReader r;
    ASSERT_TRUE(r.Open(dir.path(), true));
    int dots = 0;
    FindData fd;
    while (r.Next(fd)) dots += (fd.Name == "." || fd.Name == "..");
    EXPECT_EQ(dots, 2);
}

TEST(FindFile, MissingEntriesReportErrno)
{
    FindData fd;
    // A failed look-up returns false and leaves the cause in errno.
    EXPECT_FALSE(GetFindData("/nonexistent/entry", fd));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(GetFileAttributes("/nonexistent/entry"), INVALID_FILE_ATTRIBUTES);
    DirectoryReader r;
    EXPECT_FALSE(r.Open("/nonexistent"));
}

// The same records in the same order as one look-up at a time, across
// several batches, detached midway or not, sizes only or not.
TEST(FindFile, ParallelLookupsHandOutTheSequentialRecordsInOrder)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    // Entry i is named "f<i>", with ".txt" added when i % 7 == 0. Its mode is 0444 when i % 3 ==
    // 0, and it holds "x" when i is odd. For example, i = 21 gives "f21.txt", read-only, one byte.
    for (int i = 0; i < 20000; ++i) Touch(d + QStringLiteral("/f%1%2").arg(i).arg(i % 7 ? "" : ".txt"), i % 3 ? 0644 : 0444, i % 2 ? "x" : "");
    ASSERT_EQ(::mkdir(ToNativeName(d + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("sub", ToNativeName(d + "/linkdir").c_str()), 0);
    ASSERT_EQ(::symlink("missing", ToNativeName(d + "/dangling").c_str()), 0);
    auto read = [&](bool parallel, bool sizesOnly, int detachAfter) {
        DirectoryReader r;
        r.SetParallelLookups(parallel);
        r.SetNamesAndSizes(sizesOnly);
        EXPECT_TRUE(r.Open(d, true));
        std::vector<FindData> all;
        FindData fd;
        while (r.Next(fd)) {
            all.push_back(fd);
            // detachAfter -1 never equals a size, so that run never detaches; 5 detaches early and
            // 9000 part-way through the 20005 entries.
            if (static_cast<int>(all.size()) == detachAfter) {
                EXPECT_TRUE(r.Detach());
            }
        }
        EXPECT_EQ(errno, 0);
        return all;
    };
    for (bool sizesOnly : {false, true}) {
        // Each pairing of sizes-only and detach point is read once sequentially and once in
        // parallel.
        for (int detachAfter : {-1, 5, 9000}) {
            SCOPED_TRACE(testing::Message() << sizesOnly << " " << detachAfter);
            const std::vector<FindData> one = read(false, sizesOnly, detachAfter);
            const std::vector<FindData> many = read(true, sizesOnly, detachAfter);
            // 20000 files plus "sub", "linkdir", "dangling", "." and "..".
            ASSERT_EQ(one.size(), 20005u);
            ASSERT_EQ(many.size(), one.size());
            for (size_t i = 0; i < one.size(); ++i) {
                ASSERT_EQ(many[i].Name, one[i].Name) << i;
                ASSERT_EQ(many[i].Attributes, one[i].Attributes) << one[i].Name.toStdString();
                ASSERT_EQ(many[i].Size, one[i].Size) << one[i].Name.toStdString();
                ASSERT_EQ(many[i].Mode, one[i].Mode) << one[i].Name.toStdString();
                if (one[i].Name != "..") { // the shared temporary folder changes under us
                    ASSERT_EQ(many[i].LastWriteTime, one[i].LastWriteTime) << one[i].Name.toStdString();
                }
            }
        }
    }
}

// Detach right after Open fixes the list of names; the even-numbered files are then unlinked. The
// parallel reader must hand out only the 1500 odd ones and still end with errno 0, so a vanished
// entry is skipped rather than reported.
TEST(FindFile, ParallelLookupsSkipVanishedEntriesAndReportUnlistableFolders)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    for (int i = 0; i < 3000; ++i) Touch(d + QStringLiteral("/f%1").arg(i), 0644);
    DirectoryReader r;
    r.SetParallelLookups(true);
    ASSERT_TRUE(r.Open(d));
    ASSERT_TRUE(r.Detach()); // names known; half of the files go before their look-up
    for (int i = 0; i < 3000; i += 2) ASSERT_EQ(::unlink(ToNativeName(d + QStringLiteral("/f%1").arg(i)).c_str()), 0);
    int count = 0;
    FindData fd;
    while (r.Next(fd)) {
        ++count;
        EXPECT_EQ(fd.Name.mid(1).toInt() % 2, 1) << fd.Name.toStdString();
    }
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(count, 1500);

    // Root is not stopped by mode 0, so the locked-folder check runs only for other users.
    if (::geteuid() != 0) {
        ASSERT_EQ(::mkdir(ToNativeName(d + "/closed").c_str(), 0), 0);
        DirectoryReader closed;
        closed.SetParallelLookups(true);
        EXPECT_FALSE(closed.Open(d + "/closed"));
        EXPECT_EQ(errno, EACCES);
        // Next on a reader whose Open failed returns false with EBADF, which is not the clean-end
        // 0.
        EXPECT_FALSE(closed.Next(fd));
        EXPECT_EQ(errno, EBADF);
        ::chmod(ToNativeName(d + "/closed").c_str(), 0755);
    }
}

// An entry removed after the listing read its name, before its look-up: a
// reader asked to name such entries hands each out marked gone (with the
// folder bit its listing gave), sequentially and in parallel; any other
// passes it over.
TEST(FindFile, AReaderNamingGoneEntriesHandsOutThoseRemovedBeforeTheirLookUp)
{
    // All four pairings of sequential or parallel with naming gone entries or passing them over.
    for (const bool parallel : {false, true}) {
        for (const bool naming : {false, true}) {
            SCOPED_TRACE(std::string(parallel ? "parallel" : "sequential") + (naming ? ", naming" : ", passing over"));
            QTemporaryDir dir;
            const QString d = dir.path();
            for (int i = 0; i < 6; ++i) Touch(d + QStringLiteral("/f%1").arg(i), 0644);
            ASSERT_EQ(::mkdir(ToNativeName(d + "/sub").c_str(), 0755), 0);
            DirectoryReader r;
            r.SetParallelLookups(parallel);
            r.SetNamingGone(naming);
            ASSERT_TRUE(r.Open(d));
            // Detaching first records the names, so the removals below happen between listing and
            // look-up.
            ASSERT_TRUE(r.Detach());
            for (int i = 0; i < 6; i += 2) ASSERT_EQ(::unlink(ToNativeName(d + QStringLiteral("/f%1").arg(i)).c_str()), 0);
            ASSERT_EQ(::rmdir(ToNativeName(d + "/sub").c_str()), 0);
            std::map<QString, FindData> seen;
            FindData fd;
            while (r.Next(fd)) seen[fd.Name] = fd;
            EXPECT_EQ(errno, 0);
            for (int i = 1; i < 6; i += 2) {
                const QString kept = QStringLiteral("f%1").arg(i);
                ASSERT_TRUE(seen.count(kept)) << kept.toStdString();
                EXPECT_FALSE(seen[kept].Gone);
                // A kept entry carries a non-zero inode from its look-up.
                EXPECT_NE(seen[kept].Looked.Inode, 0u);
            }
            for (const char* gone : {"f0", "f2", "f4", "sub"}) {
                EXPECT_EQ(seen.count(QString::fromLatin1(gone)), naming ? 1u : 0u) << gone;
                if (naming) {
                    EXPECT_TRUE(seen[QString::fromLatin1(gone)].Gone) << gone;
                }
            }
            if (naming) {
                // "sub" no longer exists, yet it still reports as a folder from what the listing
                // recorded.
                EXPECT_TRUE(seen[QStringLiteral("sub")].IsDirectory());
            }
        }
    }
}

// A folder whose names can be read but whose entries cannot be reached
// (mode 0644 for anyone without the DAC capabilities) is no empty folder:
// every way of reading it ends with the error, after the names where only
// names are asked for.
TEST(FindFile, AFolderThatCannotBeSearchedEndsItsListingWithTheError)
{
    QTemporaryDir dir;
    const QString d = dir.path() + QStringLiteral("/locked");
    ASSERT_EQ(::mkdir(ToNativeName(d).c_str(), 0755), 0);
    Touch(d + QStringLiteral("/a"), 0644);
    Touch(d + QStringLiteral("/b"), 0644);
    struct Case {
        const char* name;
        bool namesOnly, sizes, parallel, detach, followLink;
        // Only the names-only cases expect names before the error (2, for "a" and "b"); every
        // other case expects none.
        int names; // handed out before the error
    };
    const Case cases[] = {
        {"full", false, false, false, false, true, 0},
        {"full, not through a link", false, false, false, false, false, 0},
        {"names and sizes", false, true, false, false, true, 0},
        {"parallel look-ups", false, false, true, false, true, 0},
        {"detached", false, false, false, true, true, 0},
        {"parallel after detaching", false, true, true, true, false, 0},
        {"names only", true, false, false, false, true, 2},
        {"names only, detached", true, false, false, true, false, 2},
    };
    ::chmod(ToNativeName(d).c_str(), 0644);
    {
        UnlistableFolder locked(d, 0644);
        UNLISTABLE_OR_SKIP(locked);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            DirectoryReader r;
            r.SetNamesOnly(c.namesOnly);
            r.SetNamesAndSizes(c.sizes);
            r.SetParallelLookups(c.parallel);
            // The second argument asks for the dot entries; the third is taken from the case's
            // followLink.
            ASSERT_TRUE(r.Open(d, true, c.followLink));
            if (c.detach) {
                ASSERT_TRUE(r.Detach());
            }
            int count = 0;
            FindData fd;
            while (r.Next(fd)) {
                // The dot entries are left out of the count, since Open was asked to hand them
                // out.
                if (fd.Name != QStringLiteral(".") && fd.Name != QStringLiteral("..")) ++count;
            }
            // Every case, whatever its settings, must end with EACCES rather than a clean end.
            EXPECT_EQ(errno, EACCES);
            EXPECT_EQ(count, c.names);
        }
    }
}
