// Plug-in bitmaps to QImage: every depth and row order, and damaged blocks
// that must be refused rather than read past.
#include "viewers/DibImage.h"
#include "platform/SpiApi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

struct Dib {
    Bytes info;
    Bytes bits;
};

void Put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// A 40-byte header, then masks (when given), then the colour table.
Bytes Header(std::int32_t w, std::int32_t h, int bpp, std::uint32_t compression = 0,
             std::vector<std::uint32_t> masks = {}, std::vector<QRgb> table = {}, std::uint32_t clrUsed = 0)
{
    Bytes b(40, 0);
    Put32(b, 0, 40);
    Put32(b, 4, std::uint32_t(w));
    Put32(b, 8, std::uint32_t(h));
    b[12] = 1;
    b[14] = std::uint8_t(bpp);
    Put32(b, 16, compression);
    Put32(b, 32, clrUsed);
    for (std::uint32_t m : masks) {
        b.resize(b.size() + 4);
        Put32(b, b.size() - 4, m);
    }
    for (QRgb c : table) {
        b.push_back(std::uint8_t(qBlue(c)));
        b.push_back(std::uint8_t(qGreen(c)));
        b.push_back(std::uint8_t(qRed(c)));
        b.push_back(0);
    }
    return b;
}

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255), kWhite = qRgb(255, 255, 255),
           kBlack = qRgb(0, 0, 0);

struct GoodCase {
    const char* name;
    Dib dib;
    int width;
    int height;
    std::vector<QRgb> pixels; // row by row, top row first
};

std::vector<GoodCase> GoodCases()
{
    std::vector<GoodCase> cases;
    // 1 bit, 3x2, bottom-up: each row padded to 4 bytes.
    cases.push_back({"1bit bottom-up",
                     {Header(3, 2, 1, 0, {}, {kBlack, kWhite}), {0b10100000, 0, 0, 0, 0b01000000, 0, 0, 0}},
                     3,
                     2,
                     {kBlack, kWhite, kBlack, kWhite, kBlack, kWhite}});
    // 4 bit, 2x2, top-down.
    cases.push_back({"4bit top-down",
                     {Header(2, -2, 4, 0, {}, {kBlack, kRed, kGreen, kBlue}, 4), {0x12, 0, 0, 0, 0x30, 0, 0, 0}},
                     2,
                     2,
                     {kRed, kGreen, kBlue, kBlack}});
    // 8 bit with a two-entry table: index 5 lies past it and reads black.
    cases.push_back({"8bit short table",
                     {Header(2, 1, 8, 0, {}, {kRed, kGreen}, 2), {1, 5, 0, 0}},
                     2,
                     1,
                     {kGreen, kBlack}});
    // 16 bit 5-5-5 without masks.
    cases.push_back({"16bit 555", {Header(2, 1, 16), {0x00, 0x7C, 0x1F, 0x00}}, 2, 1, {kRed, kBlue}});
    // 16 bit 5-6-5 through bit fields.
    cases.push_back({"16bit 565 bitfields",
                     {Header(2, 1, 16, 3, {0xF800, 0x07E0, 0x001F}), {0xE0, 0x07, 0x00, 0xF8}},
                     2,
                     1,
                     {kGreen, kRed}});
    // 24 bit, width 3: 9 bytes padded to 12 per row; bottom-up.
    cases.push_back({"24bit padded",
                     {Header(3, 2, 24),
                      {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                     3,
                     2,
                     {kWhite, kBlack, kBlack, kRed, kGreen, kBlue}});
    cases.push_back({"32bit", {Header(1, 1, 32), {255, 0, 0, 0}}, 1, 1, {kBlue}});
    cases.push_back({"32bit bitfields",
                     {Header(1, -1, 32, 3, {0x000000FF, 0x0000FF00, 0x00FF0000}), {255, 0, 0, 0}},
                     1,
                     1,
                     {kRed}});
    return cases;
}

struct BadCase {
    const char* name;
    Dib dib;
};

std::vector<BadCase> BadCases()
{
    std::vector<BadCase> cases;
    Bytes shortHeader = Header(1, 1, 24);
    shortHeader.resize(39);
    cases.push_back({"header shorter than 40", {shortHeader, Bytes(4)}});
    Bytes bigSize = Header(1, 1, 24);
    Put32(bigSize, 0, 4000);
    cases.push_back({"header size past the block", {bigSize, Bytes(4)}});
    cases.push_back({"zero width", {Header(0, 1, 24), Bytes(4)}});
    cases.push_back({"negative width", {Header(-1, 1, 24), Bytes(4)}});
    cases.push_back({"zero height", {Header(1, 0, 24), Bytes(4)}});
    cases.push_back({"lowest height", {Header(1, std::numeric_limits<std::int32_t>::min(), 24), Bytes(4)}});
    cases.push_back({"2 bits", {Header(1, 1, 2, 0, {}, {kRed, kRed, kRed, kRed}), Bytes(4)}});
    cases.push_back({"run-length", {Header(1, 1, 8, 1, {}, std::vector<QRgb>(256)), Bytes(4)}});
    cases.push_back({"bit fields on 24 bits", {Header(1, 1, 24, 3, {1, 2, 4}), Bytes(4)}});
    cases.push_back({"bit fields without masks", {Header(1, 1, 32, 3), Bytes(4)}});
    cases.push_back({"table past the block", {Header(1, 1, 8, 0, {}, {kRed}, 0), Bytes(4)}});
    cases.push_back({"pixels one byte short", {Header(3, 2, 24), Bytes(23)}});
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
        EXPECT_FALSE(DibToImage(c.dib.info.data(), c.dib.info.size(), c.dib.bits.empty() ? nullptr : c.dib.bits.data(),
                                c.dib.bits.size(), out, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(out.Image.isNull());
    }
}

TEST(DibImageTest, AspectCorrectionOnlyEnlargesAndNeverOverflows)
{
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
