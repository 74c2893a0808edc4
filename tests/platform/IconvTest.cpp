// One conversion for many texts gives what a fresh one gives for each.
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

} // namespace
