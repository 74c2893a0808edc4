#include "filelist/core/ListPaths.h"

#include <gtest/gtest.h>

using namespace kelnor;

TEST(ListPaths, ParseFtpUrl)
{
    struct Case {
        const char* url;
        bool ok;
        const char* user;
        const char* host;
        const char* path;
    } cases[] = {
        {"ftp://user@host/pub/dir", true, "user", "host", "/pub/dir"},
        {"ftp://host", true, "", "host", ""},
        {"ftp://host:2121/x", true, "", "host:2121", "/x"},
        {"ftp://host/a@b", true, "", "host", "/a@b"},
        {"ftp://me@mail.example@host/", true, "me@mail.example", "host", "/"},
        {"ftp://me%40mail.example@host/x", true, "me%40mail.example", "host", "/x"},
        {"FTP://host/", false, "", "", ""},
        {"/local/*", false, "", "", ""},
    };
    for (const Case& c : cases) {
        QString scheme, user, host, path;
        EXPECT_EQ(ParseFtpUrl(QString::fromLatin1(c.url), scheme, user, host, path), c.ok) << c.url;
        if (!c.ok) {
            EXPECT_TRUE(scheme.isEmpty());
            continue;
        }
        EXPECT_EQ(scheme, QStringLiteral("ftp"));
        EXPECT_EQ(user, QString::fromLatin1(c.user)) << c.url;
        EXPECT_EQ(host, QString::fromLatin1(c.host)) << c.url;
        EXPECT_EQ(path, QString::fromLatin1(c.path)) << c.url;
    }
}

TEST(ListPaths, FolderAndNameParts)
{
    EXPECT_EQ(ExtractFileDir("/a/b/*"), "/a/b");
    EXPECT_EQ(ExtractFileDir("/a"), "/");
    EXPECT_EQ(ExtractFileDir("/"), "/");
    EXPECT_EQ(ExtractFileDir("*"), "");
    EXPECT_EQ(ExtractFileName("/a/b"), "b");
    EXPECT_EQ(ExtractFilePath("/a/b"), "/a/");
    EXPECT_EQ(ExtractUnixFileName("/pub/dir"), "dir");
    EXPECT_EQ(ExtractUnixFileName("/pub/"), "");
    EXPECT_EQ(ExtractUnixFileName("pub"), "");
    EXPECT_EQ(IncludeTrailingSlash(""), "/");
    EXPECT_EQ(IncludeTrailingSlash("/pub"), "/pub/");
    EXPECT_EQ(IncludeTrailingSlash("/pub/"), "/pub/");
    EXPECT_EQ(IncludeTrailingPathDelimiter(""), "");
    EXPECT_EQ(ExpandFileName("/a/b/../*"), "/a/*");
    EXPECT_EQ(ExpandFileName("/a//./b/"), "/a/b");
    EXPECT_EQ(ExpandFileName("/.."), "/");
    EXPECT_EQ(ExpandFileName("/d/pack.zip/../*"), "/d/*");
}
