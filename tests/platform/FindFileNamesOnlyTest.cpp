// The names-only listing: types from the listing itself, nothing looked up,
// the same after the reader gave up its descriptor.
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

std::map<QString, FindData> List(const QString& folder, bool detachFirst)
{
    DirectoryReader reader;
    reader.SetNamesOnly(true);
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

    for (bool detach : {false, true}) {
        SCOPED_TRACE(detach ? "detached" : "open");
        const auto entries = List(dir.path(), detach);
        ASSERT_EQ(entries.size(), 4u);
        EXPECT_EQ(entries.at("file").Attributes, FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(entries.at("file").Size, 0u); // not looked up
        EXPECT_EQ(entries.at(".hidden").Attributes, FILE_ATTRIBUTE_HIDDEN);
        EXPECT_EQ(entries.at("folder").Attributes, FILE_ATTRIBUTE_DIRECTORY);
        EXPECT_TRUE(entries.at("link").IsSymLink());
    }
}
