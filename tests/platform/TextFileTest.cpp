#include "platform/Exception.h"
#include "platform/TextFile.h"

#include "ReusedInode.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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

// Every fsync of this test program, the platform's among them, comes here (a
// definition of the program's own comes before the C library's), so a test
// can act just before a write fails, as another program might.
std::function<int(int)> fsyncHook;

extern "C" int fsync(int fd)
{
    if (fsyncHook) return fsyncHook(fd);
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

TEST(TextFile, AFailedWriteLeavesAFileSavedOverItsTemporaryName)
{
    // The disk fails the write's flush; just before, another program saved a
    // file of the same size over the temporary name: that file stays, and
    // the old settings file is as it was.
    for (const bool savedOver : {false, true}) {
        SCOPED_TRACE(savedOver ? "saved over" : "untouched");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vesk2.ini"));
        WriteTextFile(path, QStringLiteral("old"), TextEncoding::Ansi);
        const int folder = ::open(dir.path().toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        std::string kept;
        fsyncHook = [&](int) {
            if (savedOver) kept = reused::SaveOverPrefixed(folder, "vesk2.ini.", 'm');
            errno = EIO;
            return -1;
        };
        int err = 0;
        try {
            WriteTextFile(path, QStringLiteral("new text"), TextEncoding::Ansi);
        } catch (const OsError& e) {
            err = e.Errno();
        }
        fsyncHook = nullptr;
        ::close(folder);
        EXPECT_EQ(err, EIO);
        EXPECT_EQ(ReadTextFile(path).text, QStringLiteral("old"));
        QStringList left{QStringLiteral("vesk2.ini")};
        if (savedOver) {
            ASSERT_FALSE(kept.empty());
            left << QString::fromStdString(kept);
            TextContent theirs;
            EXPECT_TRUE(TryReadTextFile(dir.filePath(QString::fromStdString(kept)), theirs));
            EXPECT_EQ(theirs.text, QStringLiteral("mmmmmmmm"));
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(u' ').toStdString(),
                  left.join(u' ').toStdString());
    }
}
