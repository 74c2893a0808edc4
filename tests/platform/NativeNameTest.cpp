/*
 * Tests the mapping between file-name bytes and QString in both directions. FromNativeName decodes
 * bytes, and ToNativeName must give back exactly those bytes, whether or not they are valid UTF-8.
 * Valid UTF-8 becomes its characters. Each byte that cannot be decoded becomes a lone surrogate,
 * which the round trip turns back into that byte.
 */
#include "platform/NativeName.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

using platform::FromNativeName;
using platform::ToNativeName;

TEST(NativeName, RoundTripsEveryByteSequence)
{
    const std::string cases[] = {
        "plain.txt",
        "日本語のファイル.txt",
        "\x83\x65\x83\x58\x83\x67.txt",  // "テスト" in Shift_JIS: not UTF-8
        "emoji-\xF0\x9F\x98\x80",
        "\xED\xB0\x80",                  // UTF-8 form of a surrogate: invalid
        "\xC0\xAF",                      // overlong "/"
        "tail-\xE3\x81",                 // cut sequence at the end
        std::string("\xFF\xFE", 2),
    };
    // Each case must survive bytes to text to bytes unchanged; several cases are deliberately
    // invalid UTF-8.
    for (const std::string& bytes : cases)
        EXPECT_EQ(ToNativeName(FromNativeName(bytes)), bytes) << bytes;
}

TEST(NativeName, ConversionIntoARecordGivesTheSameText)
{
    // Into a longer name held elsewhere too: that copy must keep its text.
    const std::string cases[] = {"a.txt", "", "日本語", "a\x83z", "tail-\xE3\x81", std::string("x\0y", 3)};
    for (const std::string& bytes : cases) {
        QString out = QStringLiteral("a-longer-previous-name");
        // kept shares out's data under Qt's implicit sharing, so the overload writing into out
        // must not change kept's text.
        const QString kept = out;
        platform::FromNativeName(bytes, out);
        EXPECT_EQ(out, FromNativeName(bytes)) << bytes;
        EXPECT_EQ(kept, QStringLiteral("a-longer-previous-name"));
        platform::FromNativeName(bytes, out); // now unshared, in place
        EXPECT_EQ(out, FromNativeName(bytes)) << bytes;
    }
}

TEST(NativeName, ValidUtf8DecodesToItsCharacters)
{
    EXPECT_EQ(FromNativeName("日本語"), QStringLiteral("日本語"));
    // An emoji lies beyond the BMP, so it takes two UTF-16 code units.
    EXPECT_EQ(FromNativeName("\xF0\x9F\x98\x80").size(), 2);
}

TEST(NativeName, InvalidBytesBecomeLoneSurrogates)
{
    const QString s = FromNativeName("a\x83z");
    ASSERT_EQ(s.size(), 3);
    // The invalid byte 0x83 maps to 0xDC83, the byte added to 0xDC00.
    EXPECT_EQ(s.at(1).unicode(), 0xDC83);
}

// A file is created under raw non-UTF-8 bytes, listed through readdir and converted to text and
// back. access must then find the same file.
TEST(NativeName, ShiftJisFileCanBeListedAndOpenedAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string sjis = "\x83\x65\x83\x58\x83\x67.txt";
    const std::string full = dir.path().toStdString() + "/" + sjis;
    const int fd = ::open(full.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);

    DIR* d = ::opendir(dir.path().toStdString().c_str());
    ASSERT_NE(d, nullptr);
    QString listed;
    while (dirent* e = ::readdir(d)) {
        // Names starting with a dot are skipped, so the "." and ".." entries do not replace the
        // created file's name.
        if (e->d_name[0] != '.') listed = FromNativeName(e->d_name);
    }
    ::closedir(d);
    ASSERT_FALSE(listed.isEmpty());
    const std::string back = dir.path().toStdString() + "/" + ToNativeName(listed);
    EXPECT_EQ(::access(back.c_str(), F_OK), 0);
}
