// One conversion for many texts gives what a fresh one gives for each; names
// decoded exactly go back as their own bytes.
#include "platform/Iconv.h"

#include <gtest/gtest.h>

namespace {

TEST(IconvDecoder, EachTextDecodesAsWithAFreshConversion)
{
    struct Case {
        const char* charset;
        std::vector<QByteArray> texts; // in this order through one Decoder
    };
    const Case cases[] = {
        {"SHIFT_JIS",
         {QByteArray("\x93\xfa\x96\x7b"), QByteArray("\x93"), QByteArray("\x81\x7f\xff"), QByteArray("plain"),
          QByteArray(), QByteArray("\x93\xfa\x96\x7b.txt")}},
        {"UTF-8", {QByteArray("\xe5\x90\x8d"), QByteArray("\xe5\x90"), QByteArray("\xc3\x28"), QByteArray("ok")}},
        // A stateful charset: a text that leaves it shifted must not shift
        // the next one.
        {"ISO-2022-JP", {QByteArray("\x1b$BF|"), QByteArray("AB"), QByteArray("\x1b$BF|\x80"), QByteArray("AB"),
                         QByteArray("\x1b$BF|\x1b(B"), QByteArray("AB")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        platform::Decoder decoder(c.charset);
        for (const QByteArray& bytes : c.texts) {
            SCOPED_TRACE(bytes.toHex().toStdString());
            QString fresh, reused;
            const bool freshOk = platform::DecodeWith(bytes, c.charset, fresh);
            EXPECT_EQ(decoder.Decode(bytes, reused), freshOk);
            EXPECT_EQ(reused, fresh);
        }
    }
    QString text;
    platform::Decoder sjis("SHIFT_JIS");
    ASSERT_TRUE(sjis.Decode(QByteArray("\x93\xfa\x96\x7b"), text));
    EXPECT_EQ(text, QStringLiteral("日本"));
    ASSERT_TRUE(sjis.Decode(QByteArray("AB"), text));
    EXPECT_EQ(text, QStringLiteral("AB"));
    platform::Decoder unknown("NO-SUCH-CHARSET");
    EXPECT_FALSE(unknown.Decode(QByteArray("AB"), text));
    EXPECT_TRUE(text.isEmpty());
}

// Every one- and two-byte code of code page 932, and bytes that are no code,
// decode to a text that encodes back to exactly those bytes; a code that
// goes back as itself reads as its character, one that would go out as
// another code keeps its bytes.
TEST(IconvExactDecoder, EveryNameGoesBackAsItsOwnBytes)
{
    platform::ExactDecoder decoder("CP932");
    int kept = 0;
    for (int lead = 0; lead < 0x100; ++lead) {
        for (int trail = -1; trail < 0x100; ++trail) {
            QByteArray bytes("a");
            bytes += char(lead);
            if (trail >= 0) bytes += char(trail);
            bytes += ".txt";
            const QString text = decoder.Decode(bytes);
            QByteArray back;
            ASSERT_TRUE(platform::EncodeWithEscapes(text, "CP932", back)) << bytes.toHex().toStdString();
            ASSERT_EQ(back, bytes) << bytes.toHex().toStdString();
            QString plain;
            if (platform::DecodeWith(bytes, "CP932", plain) && plain != text) ++kept;
        }
    }
    // The codes whose character has another code.
    EXPECT_EQ(kept, 398);

    struct Case {
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {QByteArray("\xfb\xfc"), QStringLiteral("髙")},
        {QByteArray("\xee\xe0"), QString(QChar(0xDCEE)) + QChar(0xDCE0)},
        {QByteArray("\x81\xe6"), QStringLiteral("∵")},
        {QByteArray("\x87\x9a"), QString(QChar(0xDC87)) + QChar(0xDC9A)},
        {QByteArray("\xfa\x5b"), QString(QChar(0xDCFA)) + u'['},
        {QByteArray("\xed\x40x"), QString(QChar(0xDCED)) + QStringLiteral("@x")},
        {QByteArray("\x81\x20\x81"), QString(QChar(0xDC81)) + u' ' + QChar(0xDC81)},
        {QByteArray(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(decoder.Decode(c.bytes), c.text);
    }

    // A character beyond the BMP whose second half lies where the kept
    // bytes do (U+20089 is U+D840 U+DC89) is that character, not a byte.
    platform::ExactDecoder utf8("UTF-8");
    const QByteArray kanji("\xf0\xa0\x82\x89\x89");
    const QString text = utf8.Decode(kanji);
    EXPECT_EQ(text, QStringLiteral("\U00020089") + QChar(0xDC89));
    QByteArray back;
    ASSERT_TRUE(platform::EncodeWithEscapes(text, "UTF-8", back));
    EXPECT_EQ(back, kanji);
}

} // namespace
