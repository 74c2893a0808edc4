#include "platform/FindFile.h"
#include "platform/NativeName.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {
void Touch(const QString& path, mode_t mode, const char* data = "")
{
    const int fd = ::open(ToNativeName(path).c_str(), O_CREAT | O_WRONLY | O_TRUNC, mode);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, data, strlen(data)), static_cast<ssize_t>(strlen(data)));
    ::close(fd);
    ::chmod(ToNativeName(path).c_str(), mode);
}
} // namespace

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
    ASSERT_EQ(seen.size(), expected.size());
    for (const auto& [name, want] : expected) {
        EXPECT_EQ(seen[name].Attributes, want.first) << name.toStdString();
        EXPECT_EQ(seen[name].Size, want.second) << name.toStdString();
    }
    EXPECT_GT(seen["plain"].LastWriteTime, kUnixEpochFileTime);
    EXPECT_TRUE(S_ISLNK(seen["linkdir"].Mode));
}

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
    EXPECT_FALSE(GetFindData("/nonexistent/entry", fd));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(GetFileAttributes("/nonexistent/entry"), INVALID_FILE_ATTRIBUTES);
    DirectoryReader r;
    EXPECT_FALSE(r.Open("/nonexistent"));
}
