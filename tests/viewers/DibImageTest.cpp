// Plug-in bitmaps to QImage: every depth and row order, and damaged blocks
// that must be refused rather than read past.
#include "viewers/DibImage.h"
#include "platform/SpiApi.h"
#include "tests/viewers/PictureFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

using namespace picturefixture;

namespace {

// Pairs a label, shown through SCOPED_TRACE, with a DIB that DibToImage is expected to refuse.
struct BadCase {
    const char* name;
    Dib dib;
};

std::vector<BadCase> BadCases()
{
    std::vector<BadCase> cases;
    Bytes shortHeader = Header(1, 1, 24);
    // One byte short of the 40-byte BITMAPINFOHEADER the fixture writes.
    shortHeader.resize(39);
    cases.push_back({"header shorter than 40", {shortHeader, Bytes(4)}});
    Bytes bigSize = Header(1, 1, 24);
    // Offset 0 is the header-size field; 4000 claims far more than the 40-byte block holds.
    Put32(bigSize, 0, 4000);
    cases.push_back({"header size past the block", {bigSize, Bytes(4)}});
    cases.push_back({"zero width", {Header(0, 1, 24), Bytes(4)}});
    cases.push_back({"negative width", {Header(-1, 1, 24), Bytes(4)}});
    cases.push_back({"zero height", {Header(1, 0, 24), Bytes(4)}});
    // INT32_MIN has no positive counterpart, so its magnitude cannot serve as a top-down height.
    cases.push_back({"lowest height", {Header(1, std::numeric_limits<std::int32_t>::min(), 24), Bytes(4)}});
    cases.push_back({"2 bits", {Header(1, 1, 2, 0, {}, {kRed, kRed, kRed, kRed}), Bytes(4)}});
    cases.push_back({"run-length", {Header(1, 1, 8, 1, {}, std::vector<QRgb>(256)), Bytes(4)}});
    cases.push_back({"bit fields on 24 bits", {Header(1, 1, 24, 3, {1, 2, 4}), Bytes(4)}});
    cases.push_back({"bit fields without masks", {Header(1, 1, 32, 3), Bytes(4)}});
    // With clrUsed 0 an 8-bit header implies a 256-entry table, 1024 bytes, but only 4 bytes
    // follow the header.
    cases.push_back({"table past the block", {Header(1, 1, 8, 0, {}, {kRed}, 0), Bytes(4)}});
    // Each 9-byte row of 3 pixels pads to 12, so 2 rows need 24 bytes.
    cases.push_back({"pixels one byte short", {Header(3, 2, 24), Bytes(23)}});
    // At 1 bit, 65536 pixels make an 8192-byte row, so about 512 MiB is implied against 64 bytes
    // given.
    cases.push_back({"huge picture", {Header(1 << 16, 1 << 16, 1, 0, {}, {kRed, kRed}), Bytes(64)}});
    cases.push_back({"no pixel block", {Header(1, 1, 24), Bytes()}});
    return cases;
}

} // namespace

TEST(DibImageTest, EveryDepthAndRowOrderGivesThePixels)
{
    for (const GoodCase& c : GoodCases()) {
        SCOPED_TRACE(c.name);
        DibPicture out;
        QString error;
        ASSERT_TRUE(DibToImage(c.dib.info.data(), c.dib.info.size(), c.dib.bits.data(), c.dib.bits.size(), out,
                               &error))
            << error.toStdString();
        ASSERT_EQ(out.Image.width(), c.width);
        ASSERT_EQ(out.Image.height(), c.height);
        // Expected pixels run top row first, so bottom-up cases check that rows come out flipped.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(out.Image.pixel(x, y), c.pixels[std::size_t(y * c.width + x)]) << "at " << x << "," << y;
    }
}

TEST(DibImageTest, DamagedBlocksAreRefused)
{
    for (const BadCase& c : BadCases()) {
        SCOPED_TRACE(c.name);
        DibPicture out;
        QString error;
        // An empty pixel block is passed as nullptr, as the fuzz target does.
        EXPECT_FALSE(DibToImage(c.dib.info.data(), c.dib.info.size(), c.dib.bits.empty() ? nullptr : c.dib.bits.data(),
                                c.dib.bits.size(), out, &error));
        // A refusal must explain itself and leave the image null.
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(out.Image.isNull());
    }
}

TEST(DibImageTest, AspectCorrectionOnlyEnlargesAndNeverOverflows)
{
    // Each case gives a size and horizontal and vertical pixels per metre, and the size expected
    // back.
    struct Case {
        const char* name;
        QSize in;
        std::int32_t x, y;
        QSize out;
    } cases[] = {
        {"wider", {100, 100}, 1000, 2000, {200, 100}},
        {"taller", {100, 100}, 2000, 1000, {100, 200}},
        {"truncates", {3, 3}, 3, 4, {4, 3}},
        {"equal", {100, 100}, 2000, 2000, {100, 100}},
        {"zero horizontal", {100, 100}, 0, 2000, {100, 100}},
        {"zero vertical", {100, 100}, 2000, 0, {100, 100}},
        {"negative", {100, 100}, -1000, 2000, {100, 100}},
        {"past 32 bits", {30000, 10}, 1, std::numeric_limits<std::int32_t>::max(), {30000, 10}},
        {"past the pixel limit", {20000, 20000}, 1000, 2000, {20000, 20000}},
        {"empty picture", {0, 10}, 1000, 2000, {0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AspectCorrectedSize(c.in, c.x, c.y), c.out);
    }
}
