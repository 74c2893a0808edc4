#include "platform/Exception.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace platform;

TEST(TextFile, EncodingsRoundTripThroughTheirByteOrderMark)
{
    QTemporaryDir dir;
    const QString text = QStringLiteral("[App]\r\nName=日本語\r\n");
    for (TextEncoding enc : {TextEncoding::Ansi, TextEncoding::Utf8, TextEncoding::Utf16LE, TextEncoding::Utf16BE}) {
        const QString path = dir.filePath(QStringLiteral("f.ini"));
        WriteTextFile(path, text, enc);
        const TextContent back = ReadTextFile(path);
        EXPECT_EQ(back.text, text);
        EXPECT_EQ(back.encoding, enc);
    }
}

TEST(TextFile, AnsiTextThatIsNotUtf8IsReadAsCp932)
{
    const QByteArray sjis("\x83\x65\x83\x58\x83\x67");
    const TextContent c = DecodeText(sjis);
    EXPECT_EQ(c.text, QStringLiteral("テスト"));
    EXPECT_EQ(c.encoding, TextEncoding::Ansi);
}

TEST(TextFile, OwnerOnlyFilesHaveMode0600)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("secret.ini"));
    WriteTextFile(path, QStringLiteral("x"), TextEncoding::Ansi, FileMode::OwnerOnly);
    struct stat st {};
    ASSERT_EQ(::stat(path.toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(TextFile, MissingFileIsReportedWithErrno)
{
    TextContent c;
    EXPECT_FALSE(TryReadTextFile(QStringLiteral("/nonexistent/x.ini"), c));
    try {
        ReadTextFile(QStringLiteral("/nonexistent/x.ini"));
        FAIL();
    } catch (const OsError& e) {
        EXPECT_EQ(e.Errno(), ENOENT);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("/nonexistent/x.ini")));
    }
}

TEST(TextFile, WriteIntoMissingFolderThrows)
{
    EXPECT_THROW(WriteTextFile(QStringLiteral("/nonexistent/x.ini"), QStringLiteral("x"), TextEncoding::Ansi), OsError);
}
