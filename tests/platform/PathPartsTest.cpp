#include "platform/PathParts.h"

#include <gtest/gtest.h>

namespace {

struct PartsCase {
    const char* path;
    const char* parent;
    const char* withoutSlashes;
};

} // namespace

// FTP paths, local ones and relative ones go up by their text alone: the
// root has no folder above it, a ".." is a name the server resolves.
TEST(PathParts, ParentAndTrailingSlashesByText)
{
    const PartsCase cases[] = {
        {"/pub/dir/file", "/pub/dir", "/pub/dir/file"},
        {"/pub/dir/", "/pub", "/pub/dir"},
        {"/pub/dir//", "/pub", "/pub/dir"},
        {"/pub//dir", "/pub", "/pub//dir"},
        {"/pub", "/", "/pub"},
        {"//pub", "/", "//pub"},
        {"/", "", "/"},
        {"//", "", "/"},
        {"", "", ""},
        {"name", "", "name"},
        {"name/", "", "name"},
        {"a/b", "a", "a/b"},
        {"a/b/", "a", "a/b"},
        {"../a", "..", "../a"},
        {"/t/sel/..", "/t/sel", "/t/sel/.."},
        {"/a/../b", "/a/..", "/a/../b"},
        {"/a/.", "/a", "/a/."},
        {"/名前 1/ファイル", "/名前 1", "/名前 1/ファイル"},
    };
    for (const PartsCase& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(platform::ParentPath(path), QString::fromUtf8(c.parent));
        EXPECT_EQ(platform::WithoutTrailingSlashes(path), QString::fromUtf8(c.withoutSlashes));
    }
}
