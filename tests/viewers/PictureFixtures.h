#pragma once
// Pictures made by the tests: plug-in bitmaps (a BITMAPINFO block and a
// pixel block) of every depth and row order, and files in the test
// plug-in's own format.
#include <QByteArray>
#include <QRgb>

#include <cstdint>
#include <cstring>
#include <vector>

namespace picturefixture {

using Bytes = std::vector<unsigned char>;

struct Dib {
    Bytes info;
    Bytes bits;
};

inline void Put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// A 40-byte header, then masks (when given), then the colour table.
inline Bytes Header(std::int32_t w, std::int32_t h, int bpp, std::uint32_t compression = 0,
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

inline const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255),
                  kWhite = qRgb(255, 255, 255), kBlack = qRgb(0, 0, 0);

struct GoodCase {
    const char* name;
    Dib dib;
    int width;
    int height;
    std::vector<QRgb> pixels; // row by row, top row first
};

inline std::vector<GoodCase> GoodCases()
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

// A picture in the test plug-in's format: "VKP1", width and height (16 bits
// each), horizontal and vertical pixels per metre (32 bits each), then
// pixelBytes bytes of RGB (all of the picture unless given).
inline QByteArray Vkp(int w, int h, std::int32_t xppm = 0, std::int32_t yppm = 0, int pixelBytes = -1)
{
    QByteArray b("VKP1");
    auto put16 = [&](int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto put32 = [&](std::int32_t v) {
        char raw[4];
        std::memcpy(raw, &v, 4);
        b.append(raw, 4);
    };
    put16(w);
    put16(h);
    put32(xppm);
    put32(yppm);
    const int n = pixelBytes < 0 ? w * h * 3 : pixelBytes;
    for (int i = 0; i < n; ++i)
        b.append(char(i % 3 == 0 ? 200 : i % 3 == 1 ? 100 : 50)); // every pixel (200,100,50)
    return b;
}

} // namespace picturefixture
