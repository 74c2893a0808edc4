// Picture plug-ins: loading from a folder, the choice among plug-ins, the
// probe at offset 128, the error code and the progress stages, with the
// project's own test plug-in.
#include "viewers/SpiBitmap.h"
#include "platform/Exception.h"
#include "tests/viewers/PictureFixtures.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using namespace picturefixture;

namespace {

// Builds the path of a built plug-in: VESK2_SPI_DIR is a string literal that the preprocessor
// joins with the "/" before it.
QString PluginPath(const char* name)
{
    return QStringLiteral(VESK2_SPI_DIR "/") + QString::fromLatin1(name);
}

// Each test gets a fresh temporary folder to load plug-ins from. TearDown unloads them because the
// loaded plug-in list is global and would otherwise carry over into the next test.
class SpiFolder : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void TearDown() override { UnloadSpiPlugins(); }

    // Copies a built plug-in into the folder under a new name, so the name and its case are part
    // of the test. In gtest, a failing ASSERT here returns only from this helper, not from the
    // test.
    void Install(const char* plugin, const QString& as)
    {
        ASSERT_TRUE(QFile::copy(PluginPath(plugin), dir.filePath(as))) << PluginPath(plugin).toStdString();
    }
    // Returns the full path. The QFile is closed when it goes out of scope, so the bytes are on
    // disk before the caller uses the path.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // Loads every file in the test folder that matches "*.spi".
    void Load() { LoadSpiPlugins(dir.path() + QStringLiteral("/*.spi")); }
};

} // namespace

// Loading an empty folder still counts as loaded. An index past the end of the list gives nullptr
// rather than failing.
TEST_F(SpiFolder, EmptyFolderGivesAnEmptyListAndNoFormats)
{
    EXPECT_FALSE(SpiPluginsLoaded());
    Load();
    EXPECT_TRUE(SpiPluginsLoaded());
    EXPECT_EQ(GetSpiPluginCount(), 0);
    EXPECT_TRUE(SpiFileFormats().isEmpty());
    EXPECT_EQ(GetSpiPlugin(0), nullptr);
    UnloadSpiPlugins();
    EXPECT_FALSE(SpiPluginsLoaded());
}

// Only the picture plug-in survives. The copied archive plug-in, a file that is no library and a
// folder ending in ".spi" are all skipped without an error. The upper-case ".SPI" name is still
// picked up.
TEST_F(SpiFolder, OnlyPicturePluginsAreKeptAndOthersSkippedSilently)
{
    Install("axvkp.spi", QStringLiteral("a_archive.spi"));
    Install("ifvkp.spi", QStringLiteral("b_picture.SPI"));
    Write(QStringLiteral("c_junk.spi"), "not a library");
    QDir(dir.path()).mkdir(QStringLiteral("d_folder.spi"));
    Load();
    ASSERT_EQ(GetSpiPluginCount(), 1);
    EXPECT_EQ(GetSpiPlugin(0)->ApiVersion, QByteArray("00IN"));
    char text[64];
    // Info index 1 is the plug-in's own description text.
    EXPECT_GT(CallGetPluginInfo(GetSpiPlugin(0), 1, text, sizeof text), 0);
    EXPECT_STREQ(text, "vesk2 test picture plug-in");
    // The second format has no description: it keeps the one before.
    const QList<SpiFileFormat>& formats = SpiFileFormats();
    // The one plug-in lists three extensions in its order.
    ASSERT_EQ(formats.size(), 3);
    EXPECT_EQ(formats[0].Extension, QStringLiteral("vkp"));
    EXPECT_EQ(formats[1].Extension, QStringLiteral("vkq"));
    EXPECT_EQ(formats[2].Extension, QStringLiteral("vkr"));
    for (const SpiFileFormat& f : formats)
        EXPECT_EQ(f.Description, QStringLiteral("vesk2 test picture"));
    // The extension check ignores case.
    EXPECT_TRUE(IsSpiExtension(QStringLiteral("VKQ")));
    EXPECT_FALSE(IsSpiExtension(QStringLiteral("png")));
}

// A bare mask without a folder loads no plug-in, yet the list still counts as loaded.
TEST_F(SpiFolder, MaskWithoutFolderLoadsNothing)
{
    LoadSpiPlugins(QStringLiteral("*.spi"));
    EXPECT_TRUE(SpiPluginsLoaded());
    EXPECT_EQ(GetSpiPluginCount(), 0);
}

TEST_F(SpiFolder, PictureDecodesWithItsColoursWhateverTheExtensionCase)
{
    Install("ifvkp.spi", QStringLiteral("ifvkp.spi"));
    Load();
    // The same picture decodes under a lower-case and an upper-case extension. The fixture's
    // colour appears at both corners and the depth is 24 bits.
    for (const char* name : {"pic.vkp", "PIC2.VKP"}) {
        SCOPED_TRACE(name);
        TSpiBitmap bitmap;
        bitmap.LoadFromFile(Write(QString::fromLatin1(name), Vkp(3, 2)));
        ASSERT_EQ(bitmap.Image.size(), QSize(3, 2));
        EXPECT_EQ(bitmap.Image.pixel(0, 0), qRgb(200, 100, 50));
        EXPECT_EQ(bitmap.Image.pixel(2, 1), qRgb(200, 100, 50));
        EXPECT_EQ(bitmap.BitCount, 24);
    }
}

// The picture starts after 128 bytes of filler, so only the probe at offset 128 can accept it.
TEST_F(SpiFolder, PictureAfterA128BytePrefixDecodes)
{
    Install("ifvkp.spi", QStringLiteral("ifvkp.spi"));
    Load();
    TSpiBitmap bitmap;
    bitmap.LoadFromFile(Write(QStringLiteral("mac.vkp"), QByteArray(128, 'M') + Vkp(2, 2)));
    EXPECT_EQ(bitmap.Image.size(), QSize(2, 2));
}

TEST_F(SpiFolder, SmallFileIsProbedPaddedButDecodedWithItsOwnLength)
{
    Install("ifvkp.spi", QStringLiteral("ifvkp.spi"));
    Load();
    // The header promises 4x4 pixels, the file holds 2x2: the zero padding of
    // the probe must not make up the rest.
    TSpiBitmap bitmap;
    try {
        bitmap.LoadFromFile(Write(QStringLiteral("short.vkp"), Vkp(4, 4, 0, 0, 12)));
        FAIL() << "no error";
    } catch (const Exception& e) {
        // The plug-in's error code 2 is appended to the fixed message.
        EXPECT_EQ(e.Message(), QStringLiteral("対応ＳＰＩがありません。SPI:2"));
    }
    // A failed decode leaves no image behind.
    EXPECT_TRUE(bitmap.Image.isNull());
}

// Two plug-ins are installed. A failure in the first does not stop the second from decoding a good
// file.
TEST_F(SpiFolder, FailingPluginFallsThroughToTheNext)
{
    Install("ifvkpfail.spi", QStringLiteral("a_fail.spi"));
    Install("ifvkp.spi", QStringLiteral("b_good.spi"));
    Load();
    ASSERT_EQ(GetSpiPluginCount(), 2);
    TSpiBitmap bitmap;
    bitmap.LoadFromFile(Write(QStringLiteral("ok.vkp"), Vkp(2, 1)));
    EXPECT_EQ(bitmap.Image.size(), QSize(2, 1));

    // The good one rejects a file without the magic: the failure's code stands.
    TSpiBitmap other;
    try {
        // Without the magic the good plug-in declines the file, so the code raised is the one the
        // failing plug-in returned.
        other.LoadFromFile(Write(QStringLiteral("bad.vkp"), QByteArray("garbage")));
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("対応ＳＰＩがありません。SPI:2"));
    }
}

// When no plug-in accepts a file, whatever its extension, the result is an empty image without an
// exception. With all plug-ins unloaded, loading is also silent.
TEST_F(SpiFolder, NoPluginAcceptingTheFileIsNoError)
{
    Install("ifvkp.spi", QStringLiteral("ifvkp.spi"));
    Load();
    for (const char* name : {"not.vkp", "other.png"}) {
        SCOPED_TRACE(name);
        TSpiBitmap bitmap;
        EXPECT_NO_THROW(bitmap.LoadFromFile(Write(QString::fromLatin1(name), QByteArray("no picture"))));
        EXPECT_TRUE(bitmap.Image.isNull());
    }
    UnloadSpiPlugins();
    TSpiBitmap none;
    EXPECT_NO_THROW(none.LoadFromFile(dir.filePath(QStringLiteral("not.vkp"))));
}

TEST_F(SpiFolder, UnreadableFileRaisesTheSystemError)
{
    Install("ifvkp.spi", QStringLiteral("ifvkp.spi"));
    Load();
    TSpiBitmap bitmap;
    // A missing file fails when it is read, before any plug-in is asked, and raises OsError.
    EXPECT_THROW(bitmap.LoadFromFile(dir.filePath(QStringLiteral("missing.vkp"))), OsError);
}

// The horizontal density is half the vertical one, so the width is doubled from 10 to 20 and the
// height stays 10.
TEST_F(SpiFolder, ResolutionsStretchTheLowDensityAxis)
{
    Install("ifvkp.spi", QStringLiteral("ifvkp.spi"));
    Load();
    TSpiBitmap bitmap;
    bitmap.LoadFromFile(Write(QStringLiteral("aspect.vkp"), Vkp(10, 10, 1000, 2000)));
    EXPECT_EQ(bitmap.Image.size(), QSize(20, 10));
}

// Three rows give stage 0 with the start text, three running reports at 33, 67 and 100 percent,
// and stage 2 at 100.
TEST_F(SpiFolder, ProgressReportsStartRunningAndEnd)
{
    Install("ifvkp.spi", QStringLiteral("ifvkp.spi"));
    Load();
    TSpiBitmap bitmap;
    QStringList seen;
    bitmap.OnProgress = [&](TSpiBitmap::ProgressStage stage, int percent, const QString& text) {
        seen << QStringLiteral("%1:%2:%3").arg(int(stage)).arg(percent).arg(text);
    };
    bitmap.LoadFromFile(Write(QStringLiteral("p.vkp"), Vkp(1, 3)));
    EXPECT_EQ(seen, (QStringList{"0:0:展開中...", "1:33:", "1:67:", "1:100:", "2:100:"}));
}

TEST(SpiProgressTest, PercentIsRoundedAndSafeForAZeroTotal)
{
    struct Case {
        int done, total, percent;
    } cases[] = {{1, 3, 33}, {2, 3, 67}, {3, 3, 100}, {0, 0, 0}, {5, 0, 0}, {1, -2, 0}, {-1, 3, 0}, {9, 3, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.done << "/" << c.total);
        EXPECT_EQ(SpiProgressPercent(c.done, c.total), c.percent);
    }
    // The progress callback answers 0.
    EXPECT_EQ(SpiProgressCallback(1, 0, 0), 0);
}
