#include "filelist/core/ListPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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
        // A password typed into the address is not kept.
        {"ftp://me:secret@host/x", true, "me", "host", "/x"},
        {"ftp://me:@host/", true, "me", "host", "/"},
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

TEST(ListPaths, FtpUrlWithoutPassword)
{
    const char* const cases[][2] = {
        {"ftp://me:secret@host:2121/pub/a:b@c", "ftp://me@host:2121/pub/a:b@c"},
        {"ftp://me:s:e@c@ret@host/", "ftp://me@host/"},
        {"ftp://me@host/pub", "ftp://me@host/pub"},
        {"ftp://@host:21", "ftp://@host:21"},
        {"ftp://host:2121/x:y", "ftp://host:2121/x:y"},
        {"/local/a:b@c", "/local/a:b@c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FtpUrlWithoutPassword(QString::fromLatin1(c[0])), QString::fromLatin1(c[1])) << c[0];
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

// A typed folder without its trailing "/" is listed itself; anything else
// (a mask, a file, a name that does not exist, an address) stays as typed.
TEST(ListPaths, TypedFolderIsListedItself)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/data")));
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/日本語.d")));
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/data"), dir.path() + QStringLiteral("/link")));
    QFile file(dir.path() + QStringLiteral("/a.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString d = dir.path();
    const std::pair<QString, QString> cases[] = {
        {d + "/data", d + "/data/*"},
        {d + "/日本語.d", d + "/日本語.d/*"},
        {d + "/link", d + "/link/*"},
        {d + "/data/", d + "/data/"},
        {d + "/data/*", d + "/data/*"},
        {d + "/*.txt", d + "/*.txt"},
        {d + "/a.txt", d + "/a.txt"},
        {d + "/missing", d + "/missing"},
        {QStringLiteral("data"), QStringLiteral("data")},
        {QStringLiteral("ftp://host/pub"), QStringLiteral("ftp://host/pub")},
        {QStringLiteral("/"), QStringLiteral("/")},
    };
    for (const auto& [typed, listed] : cases)
        EXPECT_EQ(TypedListPath(typed), listed) << typed.toStdString();
}
