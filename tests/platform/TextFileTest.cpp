#include "platform/Exception.h"
#include "platform/NativeName.h"
#include "platform/TextFile.h"

#include "FifoTrap.h"
#include "ReusedInode.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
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

// Without a mark, bytes are UTF-8 with those that form none kept (what
// earlier builds wrote), unless they are whole CP932, some line forms no
// UTF-8 and no line is UTF-8 beyond pairs that half-width kana make (what
// the older program wrote). Either way the text written back like the file
// is the file.
TEST(TextFile, AnsiTextIsUtf8KeepingBytesUnlessItIsCp932)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool cp932;
        QString text; // empty: the bytes as a native name
    };
    const Case cases[] = {
        {"UTF-8 with a Latin-1 byte", "a=/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/\nb=/caf\xE9/\n", false, {}},
        {"UTF-8 with Shift_JIS", "a=/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/\nb=/\x95\x5C\x8E\xA6/\n", false, {}},
        {"plain UTF-8", "a=/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/\n", false, {}},
        {"CP932", "a=/\x95\x5C\x8E\xA6/\n", true, QString::fromUtf8("a=/表示/\n")},
        {"CP932 that joins into UTF-8 by chance", "a=/\x95\x5C\x8E\xA6\xC3\xA8/\n", true,
         QString::fromUtf8("a=/表示ﾃｨ/\n")},
        {"a Shift_JIS folder beside a Latin-1 one", "a=/\x93\xFA\x96\x7B\x8C\xEA/\nb=/caf\xE9/\n", false, {}},
        {"half-width kana in CP932", "a=/\xC3\xDE\xBD\xB8\xC4\xAF\xCC\xDF/\n", true,
         QString::fromUtf8("a=/ﾃﾞｽｸﾄｯﾌﾟ/\n")},
        {"UTF-8 whose pairs could be half-width kana", "a=/caf\xC3\xA9/\n", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextContent read = DecodeText(c.bytes);
        EXPECT_EQ(read.cp932, c.cp932);
        EXPECT_EQ(read.text, c.text.isEmpty() ? FromNativeName(c.bytes.toStdString()) : c.text);
        EXPECT_EQ(DecodeAnsiText(c.bytes), read.text);
        EXPECT_EQ(EncodeTextLike(read.text, read), c.bytes);
    }
}

// Text written back like the file it came from reads back as exactly that
// text, bytes kept as U+DC80..U+DCFF included, in the file's own form where
// that reads back so.
TEST(TextFile, WrittenLikeItsFileReadsBackExactly)
{
    const auto kept = [](const char* bytes) { return FromNativeName(bytes); };
    TextContent cp932;
    cp932.cp932 = true;
    TextContent utf8Marked;
    utf8Marked.encoding = TextEncoding::Utf8;
    struct Case {
        const char* name;
        QString text;
        TextContent like;
        QByteArray bytes; // as written
    };
    const Case cases[] = {
        {"UTF-8 stays without mark", QStringLiteral("k=日本語\n"), {}, "k=\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n"},
        {"a kept byte beside UTF-8 stays without mark", kept("k=caf\xE9\nj=\xE6\x97\xA5\n"), {},
         "k=caf\xE9\nj=\xE6\x97\xA5\n"},
        {"a kept byte that CP932 would join gets the mark", kept("k=caf\xE9t\n"), {}, "\xEF\xBB\xBFk=caf\xE9t\n"},
        {"marked file keeps its mark and bytes", kept("k=\x95\x5C\n"), utf8Marked, "\xEF\xBB\xBFk=\x95\x5C\n"},
        {"CP932 stays CP932", QStringLiteral("k=表\n"), cp932, "k=\x95\x5C\n"},
        {"CP932 with a byte that would join the next gets the mark",
         QStringLiteral("k=表") + kept("\xE9") + QStringLiteral("t\n"), cp932, "\xEF\xBB\xBFk=\xE8\xA1\xA8\xE9t\n"},
        {"kept bytes that would join into UTF-8", kept("k=\xEB") + kept("\x80\x80"), {},
         QByteArray("\xFF\xFEk\0=\0\xEB\xDC\x80\xDC\x80\xDC", 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray written = EncodeTextLike(c.text, c.like);
        EXPECT_EQ(written, c.bytes);
        EXPECT_EQ(DecodeText(written).text, c.text);
    }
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

TEST(TextFile, ReadingAnythingButARegularFileIsRefusedAtOnce)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.txt");
    FifoTrap trap(ToNativeName(fifo));
    ASSERT_TRUE(trap.Made());
    struct Case {
        QString path;
        int err;
        bool special;
    };
    const Case cases[] = {
        {fifo, EINVAL, true},
        {QStringLiteral("/dev/null"), EINVAL, true},
        {dir.path(), EISDIR, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto start = std::chrono::steady_clock::now();
        try {
            ReadBinaryFile(c.path);
            ADD_FAILURE() << "read";
        } catch (const OsError& e) {
            EXPECT_EQ(e.Errno(), c.err);
            EXPECT_EQ(e.Message().contains(c.path + QStringLiteral(": 特殊ファイル(FIFO・ソケット・デバイス)は読み込みません")),
                      c.special)
                << e.Message().toStdString();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
    EXPECT_FALSE(trap.Waited());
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
