// The names-only listing: types from the listing itself, nothing looked up,
// the same after the reader gave up its descriptor. The names-and-sizes
// listing: what the full one gives, less the times and the owner.
#include "platform/FindFile.h"
#include "platform/NativeName.h"

#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

enum class Mode { Full, NamesOnly, NamesAndSizes };

// Detaching comes after Open and before the first Next; errno must be 0 once Next stops, telling
// the end of the listing from a failure.
std::map<QString, FindData> List(const QString& folder, bool detachFirst, Mode mode = Mode::NamesOnly)
{
    DirectoryReader reader;
    // Both setters are called every time, so Full leaves both off.
    reader.SetNamesOnly(mode == Mode::NamesOnly);
    reader.SetNamesAndSizes(mode == Mode::NamesAndSizes);
    std::map<QString, FindData> out;
    EXPECT_TRUE(reader.Open(folder));
    FindData fd;
    if (detachFirst) {
        EXPECT_TRUE(reader.Detach());
    }
    while (reader.Next(fd))
        out[fd.Name] = fd;
    EXPECT_EQ(errno, 0);
    return out;
}

} // namespace

TEST(DirectoryReaderNamesOnly, TypesComeFromTheListing)
{
    QTemporaryDir dir;
    const std::string base = ToNativeName(dir.path());
    const int fd = ::open((base + "/file").c_str(), O_CREAT | O_WRONLY, 0444);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "data", 4), 4);
    ::close(fd);
    ::close(::open((base + "/.hidden").c_str(), O_CREAT | O_WRONLY, 0644));
    ::mkdir((base + "/folder").c_str(), 0755);
    ASSERT_EQ(::symlink("folder", (base + "/link").c_str()), 0);

    // Each check runs once with the descriptor kept and once after Detach.
    for (bool detach : {false, true}) {
        SCOPED_TRACE(detach ? "detached" : "open");
        const auto entries = List(dir.path(), detach);
        // Four names: file, .hidden, folder and link, so . and .. are not listed.
        ASSERT_EQ(entries.size(), 4u);
        EXPECT_EQ(entries.at("file").Attributes, FILE_ATTRIBUTE_NORMAL);
        // The file holds 4 bytes, so 0 shows its size was never fetched.
        EXPECT_EQ(entries.at("file").Size, 0u); // not looked up
        // Hidden from the leading dot in the name alone.
        EXPECT_EQ(entries.at(".hidden").Attributes, FILE_ATTRIBUTE_HIDDEN);
        EXPECT_EQ(entries.at("folder").Attributes, FILE_ATTRIBUTE_DIRECTORY);
        // The link's own type, not its folder's.
        EXPECT_TRUE(entries.at("link").IsSymLink());
    }
}

TEST(DirectoryReaderNamesAndSizes, SameAsFullListingLessTimesAndOwner)
{
    QTemporaryDir dir;
    const std::string base = ToNativeName(dir.path());
    // Mode 0444 makes the file read-only, which the end of the test checks.
    const int fd = ::open((base + "/file").c_str(), O_CREAT | O_WRONLY, 0444);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "data", 4), 4);
    ::close(fd);
    ::close(::open((base + "/.hidden").c_str(), O_CREAT | O_WRONLY, 0644));
    ::close(::open((base + "/\xE6\x97\xA5\xFF").c_str(), O_CREAT | O_WRONLY, 0644)); // UTF-8 and a stray byte
    ::mkdir((base + "/folder").c_str(), 0755);
    ASSERT_EQ(::symlink("folder", (base + "/dirlink").c_str()), 0);
    ASSERT_EQ(::symlink("file", (base + "/filelink").c_str()), 0);
    // The dangling link is still listed, with nothing to follow.
    ASSERT_EQ(::symlink("missing", (base + "/dangling").c_str()), 0);

    for (bool detach : {false, true}) {
        SCOPED_TRACE(detach ? "detached" : "open");
        const auto full = List(dir.path(), detach, Mode::Full);
        const auto lean = List(dir.path(), detach, Mode::NamesAndSizes);
        // Seven: file, .hidden, the odd name, folder and the three links.
        ASSERT_EQ(lean.size(), 7u);
        ASSERT_EQ(full.size(), lean.size());
        for (const auto& [name, f] : full) {
            SCOPED_TRACE(name.toStdString());
            ASSERT_TRUE(lean.count(name));
            const FindData& l = lean.at(name);
            // Attributes, size and mode must match the full listing, while all three times stay
            // zero.
            EXPECT_EQ(l.Attributes, f.Attributes);
            EXPECT_EQ(l.Size, f.Size);
            EXPECT_EQ(l.Mode, f.Mode);
            EXPECT_EQ(l.LastWriteTime, 0u);
            EXPECT_EQ(l.CreationTime, 0u);
            EXPECT_EQ(l.LastAccessTime, 0u);
        }
        EXPECT_EQ(lean.at("file").Size, 4u);
        // Equal to file's 4 bytes, so the size follows the link.
        EXPECT_EQ(lean.at("filelink").Size, 4u); // the target's
        EXPECT_TRUE(lean.at("file").Attributes & FILE_ATTRIBUTE_READONLY);
        // A link to a folder counts as a folder.
        EXPECT_TRUE(lean.at("dirlink").IsDirectory());
    }
}
