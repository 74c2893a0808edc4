// The encoder binding: where it loads the library from, its error texts and
// the bounded version text.
#include "archive/Gogo.h"

#include <gtest/gtest.h>

#include <QString>

TEST(Gogo, ErrorTextsByCode)
{
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {0, "正常終了"},
        {1, "ストリームが最後に達しました"},
        {2, "(ユーザーの手により)中断されました"},
        {5, "不明エラー"},
        {10, "内部エラーが発生しました"},
        {13, "入力ファイルを正しく開けません"},
        {22, "スレッド属性エラー(Win 環境では発生しません)"},
        {24, "記憶媒体の容量不足です"},
        {25, "不明エラー"},
        {-1, "不明エラー"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(GogoErrorText(c.code), QString::fromUtf8(c.text));
    }
}

TEST(Gogo, LoadsFromTheSettingThenFromTheProgramFolder)
{
    // A folder macro naming the program's folder, an empty setting, and a
    // folder without the library all reach the library beside the program.
    for (const char* folder : {"$(VESK)", "", "/nonexistent-folder"}) {
        SCOPED_TRACE(folder);
        TGogo gogo{QString::fromUtf8(folder)};
        ASSERT_NE(gogo.GetHandle(), nullptr);
        EXPECT_TRUE(gogo.Path().isEmpty() || !gogo.Path().startsWith(QStringLiteral(FAKE_GOGO_DIR)));
        EXPECT_EQ(gogo.InitializeWork(), 0);
    }
    // A folder that has one is used first.
    TGogo fake{QStringLiteral(FAKE_GOGO_DIR)};
    ASSERT_NE(fake.GetHandle(), nullptr);
    EXPECT_NE(fake.GetProc("FakeGogoCalls"), nullptr);
}

TEST(Gogo, VersionTextStaysInsideItsBuffer)
{
    TGogo real{QString()};
    std::uint32_t version = 0;
    EXPECT_TRUE(GogoVersionText(real, &version).startsWith(QStringLiteral("libgogo")));
    // The stand-in fills the whole buffer without a terminator.
    TGogo fake{QStringLiteral(FAKE_GOGO_DIR)};
    const QString text = GogoVersionText(fake, &version);
    EXPECT_EQ(text, QString(260, QLatin1Char('v')));
    EXPECT_EQ(version, 7u);
}
