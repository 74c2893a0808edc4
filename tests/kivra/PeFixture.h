#pragma once
// Small PE images written byte by byte: a DOS header, a gap, and the NT headers.
#include <cstdint>
#include <string>
#include <vector>

namespace kivratest {

using Bytes = std::vector<unsigned char>;

constexpr std::uint32_t kNtOffset = 0x80;

inline void Put16(Bytes& b, size_t at, std::uint16_t v)
{
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = v & 0xFF;
    b[at + 1] = v >> 8;
}

inline void Put32(Bytes& b, size_t at, std::uint32_t v)
{
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// The DOS header with a distinct value in every printed field.
inline Bytes DosHeader(std::uint32_t lfanew = kNtOffset)
{
    Bytes b(64, 0);
    Put16(b, 0, 0x5A4D);
    const std::uint16_t fields[] = {0x0090, 0x0003, 0x0000, 0x0004, 0x0000, 0xFFFF, 0x0000,
                                    0x00B8, 0x0000, 0x0000, 0x0000, 0x0040, 0x0000};
    for (size_t i = 0; i < std::size(fields); ++i) Put16(b, 2 + 2 * i, fields[i]);
    Put16(b, 36, 0x1234); // e_oemid
    Put16(b, 38, 0xABCD); // e_oeminfo
    Put32(b, 60, lfanew);
    return b;
}

struct PeSpec {
    bool pe64 = false;
    std::uint16_t machine = 0x014C;
    std::uint16_t characteristics = 0x2102;
};

// A whole image: DOS header, zero gap up to kNtOffset, NT headers, one
// section's worth of padding. The 64-bit one has a 64-bit optional header.
inline Bytes PeImage(const PeSpec& image = {})
{
    Bytes b = DosHeader();
    b.resize(kNtOffset, 0);
    const size_t nt = kNtOffset;
    Put32(b, nt, 0x00004550);
    Put16(b, nt + 4, image.machine);
    Put16(b, nt + 6, 5);              // NumberOfSections
    Put32(b, nt + 8, 0x5F3E2A10);     // TimeDateStamp
    Put32(b, nt + 12, 0);             // PointerToSymbolTable
    Put32(b, nt + 16, 0);             // NumberOfSymbols
    Put16(b, nt + 20, image.pe64 ? 0xF0 : 0xE0);
    Put16(b, nt + 22, image.characteristics);
    const size_t opt = nt + 24;
    Put16(b, opt, image.pe64 ? 0x020B : 0x010B);
    b.resize(opt + 4);
    b[opt + 2] = 0x0E; // MajorLinkerVersion
    b[opt + 3] = 0x1D; // MinorLinkerVersion
    Put32(b, opt + 4, 0x00012400);  // SizeOfCode
    Put32(b, opt + 8, 0x00009A00);  // SizeOfInitializedData
    Put32(b, opt + 12, 0x00000000); // SizeOfUninitializedData
    Put32(b, opt + 16, 0x000013C5); // AddressOfEntryPoint
    Put32(b, opt + 20, 0x00001000); // BaseOfCode
    if (image.pe64) {
        Put32(b, opt + 24, 0x40000000); // ImageBase, low half
        Put32(b, opt + 28, 0x00000001); // ImageBase, high half
    } else {
        Put32(b, opt + 24, 0x00014000); // BaseOfData
        Put32(b, opt + 28, 0x10000000); // ImageBase
    }
    b.resize(nt + 4 + 20 + (image.pe64 ? 0xF0 : 0xE0) + 0x200, 0);
    return b;
}

} // namespace kivratest
