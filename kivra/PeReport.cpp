/*
 * Turns the raw DOS and NT header bytes into text: a short machine name and a kind string for the
 * file list, and a field-by-field report. The report walks fixed offsets in both buffers, decodes
 * each field little-endian through ReadU16 and ReadU32, and prints it in hex with a width that
 * matches the field's size. The machine and characteristics lines also append names looked up in
 * the two tables. The functions only read the buffers, which must hold bytes up to the highest
 * offset used: 40 of dos and 52 of nt.
 */
#include "kivra/PeReport.h"

#include "kivra/PeHeaderReader.h"

#include <cstdio>

namespace kivra {

namespace {

// Offsets in IMAGE_NT_HEADERS32.
constexpr int kMachine = 4;
constexpr int kCharacteristics = 22;

// Pairs a machine field value with its name. The table is searched in order and the first equal
// value wins; a value that is not listed adds no name.
struct MachineName {
    std::uint16_t value;
    const char* name;
};

constexpr MachineName kMachineNames[] = {
    {0x0000, "IMAGE_FILE_MACHINE_UNKNOWN"},  {0x0001, "IMAGE_FILE_MACHINE_TARGET_HOST"},
    {0x014C, "IMAGE_FILE_MACHINE_I386"},     {0x0162, "IMAGE_FILE_MACHINE_R3000"},
    {0x0166, "IMAGE_FILE_MACHINE_R4000"},    {0x0168, "IMAGE_FILE_MACHINE_R10000"},
    {0x0169, "IMAGE_FILE_MACHINE_WCEMIPSV2"}, {0x0184, "IMAGE_FILE_MACHINE_ALPHA"},
    {0x01A2, "IMAGE_FILE_MACHINE_SH3"},      {0x01A3, "IMAGE_FILE_MACHINE_SH3DSP"},
    {0x01A4, "IMAGE_FILE_MACHINE_SH3E"},     {0x01A6, "IMAGE_FILE_MACHINE_SH4"},
    {0x01A8, "IMAGE_FILE_MACHINE_SH5"},      {0x01C0, "IMAGE_FILE_MACHINE_ARM"},
    {0x01C2, "IMAGE_FILE_MACHINE_THUMB"},    {0x01C4, "IMAGE_FILE_MACHINE_ARMNT"},
    {0x01D3, "IMAGE_FILE_MACHINE_AM33"},     {0x01F0, "IMAGE_FILE_MACHINE_POWERPC"},
    {0x01F1, "IMAGE_FILE_MACHINE_POWERPCFP"}, {0x0200, "IMAGE_FILE_MACHINE_IA64"},
    {0x0266, "IMAGE_FILE_MACHINE_MIPS16"},   {0x0284, "IMAGE_FILE_MACHINE_ALPHA64"},
    {0x0366, "IMAGE_FILE_MACHINE_MIPSFPU"},  {0x0466, "IMAGE_FILE_MACHINE_MIPSFPU16"},
    {0x0520, "IMAGE_FILE_MACHINE_TRICORE"},  {0x0CEF, "IMAGE_FILE_MACHINE_CEF"},
    {0x0EBC, "IMAGE_FILE_MACHINE_EBC"},      {0x8664, "IMAGE_FILE_MACHINE_AMD64"},
    {0x9041, "IMAGE_FILE_MACHINE_M32R"},     {0xAA64, "IMAGE_FILE_MACHINE_ARM64"},
    {0xC0EE, "IMAGE_FILE_MACHINE_CEE"},
};

// One characteristics bit and its name. The name carries its own trailing "|", so names set in a
// row join with no separator logic, and the line ends in "|" whenever any listed bit is set.
struct FlagName {
    std::uint16_t bit;
    const char* name;
};

// 0x0040 has no name and is never mentioned.
constexpr FlagName kFlagNames[] = {
    {0x0001, "IMAGE_FILE_RELOCS_STRIPPED|"},
    {0x0002, "IMAGE_FILE_EXECUTABLE_IMAGE|"},
    {0x0004, "IMAGE_FILE_LINE_NUMS_STRIPPED|"},
    {0x0008, "IMAGE_FILE_LOCAL_SYMS_STRIPPED|"},
    {0x0010, "IMAGE_FILE_AGGRESIVE_WS_TRIM|"},
    {0x0020, "IMAGE_FILE_LARGE_ADDRESS_AWARE|"},
    {0x0080, "IMAGE_FILE_BYTES_REVERSED_LO|"},
    {0x0100, "IMAGE_FILE_32BIT_MACHINE|"},
    {0x0200, "IMAGE_FILE_DEBUG_STRIPPED|"},
    {0x0400, "IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP|"},
    {0x0800, "IMAGE_FILE_NET_RUN_FROM_SWAP|"},
    {0x1000, "IMAGE_FILE_SYSTEM|"},
    {0x2000, "IMAGE_FILE_DLL|"},
    {0x4000, "IMAGE_FILE_UP_SYSTEM_ONLY|"},
    {0x8000, "IMAGE_FILE_BYTES_REVERSED_HI|"},
};

// digits sets the zero-padded hex width, so a 16-bit field prints 4 digits and a 32-bit one prints
// 8. For example, AppendLine(out, "e_cp", 4, 3) appends "e_cp = 0x0003\r\n". snprintf truncates
// rather than overruns the 80-byte buffer.
void AppendLine(std::string& out, const char* name, int digits, std::uint32_t value)
{
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%s = 0x%0*x\r\n", name, digits, value);
    out += buffer;
}

} // namespace

std::string PeMachineText(std::uint16_t machine)
{
    // Only three machines get a short name. Any other value, 0 included, becomes four lowercase
    // hex digits, e.g. 0x01C0 gives "01c0".
    switch (machine) {
    case 0x8664: return "x64";
    case 0x0200: return "IA64";
    case 0x014C: return "x86";
    default: break;
    }
    // "%04x" of a 16-bit value needs at most 4 digits plus the terminator, so 8 characters always
    // hold it.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%04x", machine);
    return buffer;
}

// Each flag adds its word with a trailing space, in this fixed order and not in bit order. 0x2102
// gives "DLL EXE 32B ", and 0 gives an empty string.
std::string PeKindText(std::uint16_t characteristics)
{
    std::string text;
    if (characteristics & 0x2000) text += "DLL ";
    if (characteristics & 0x0002) text += "EXE ";
    if (characteristics & 0x0100) text += "32B ";
    if (characteristics & 0x1000) text += "SYS ";
    return text;
}

std::string PeReport(const unsigned char* dos, const unsigned char* nt)
{
    // The DOS header's 16-bit fields by offset. Offsets 28 to 35 and 40 upward are not printed, so
    // e_lfanew at 60 is absent from the report.
    static constexpr struct {
        const char* name;
        int offset;
    } kDosFields[] = {
        {"e_magic", 0},     {"e_cblp", 2},      {"e_cp", 4},     {"e_crlc", 6},
        {"e_cparhdr", 8},   {"e_minalloc", 10}, {"e_maxalloc", 12}, {"e_ss", 14},
        {"e_sp", 16},       {"e_csum", 18},     {"e_ip", 20},    {"e_cs", 22},
        {"e_lfarlc", 24},   {"e_ovno", 26},     {"e_oemid", 36}, {"e_oeminfo", 38},
    };

    std::string out;
    // Reserving once up front means the many small appends below seldom reallocate.
    out.reserve(1400);
    out += "== IMAGE_DOS_HEADER ==\r\n";
    for (const auto& field : kDosFields) AppendLine(out, field.name, 4, ReadU16(dos, field.offset));

    out += "== IMAGE_NT_HEADERS32 ==\r\n";
    AppendLine(out, "Signature", 8, ReadU32(nt, 0));

    out += "== IMAGE_FILE_HEADER ==\r\n";
    const std::uint16_t machine = ReadU16(nt, kMachine);
    char buffer[80];
    // The machine line is built by hand: the value, a space, then the table's name if the value is
    // listed, else nothing after the space.
    std::snprintf(buffer, sizeof buffer, "Machine = 0x%04x ", machine);
    out += buffer;
    for (const MachineName& m : kMachineNames) {
        if (m.value == machine) {
            out += m.name;
            break;
        }
    }
    out += "\r\n";
    AppendLine(out, "NumberOfSections", 4, ReadU16(nt, 6));
    AppendLine(out, "TimeDateStamp", 8, ReadU32(nt, 8));
    AppendLine(out, "PointerToSymbolTable", 8, ReadU32(nt, 12));
    AppendLine(out, "NumberOfSymbols", 8, ReadU32(nt, 16));
    AppendLine(out, "SizeOfOptionalHeader", 4, ReadU16(nt, 20));
    const std::uint16_t characteristics = ReadU16(nt, kCharacteristics);
    std::snprintf(buffer, sizeof buffer, "Characteristics = 0x%04x ", characteristics);
    out += buffer;
    // Names follow the table's bit order: 0x2102 gives
    // "IMAGE_FILE_EXECUTABLE_IMAGE|IMAGE_FILE_32BIT_MACHINE|IMAGE_FILE_DLL|". Bits not in the
    // table, such as 0x0040, add nothing.
    for (const FlagName& f : kFlagNames) {
        if (characteristics & f.bit) out += f.name;
    }
    out += "\r\n";

    out += "== IMAGE_OPTIONAL_HEADER32 ==\r\n";
    AppendLine(out, "Magic", 4, ReadU16(nt, 24));
    // The two linker version fields are single bytes, read directly and printed with two digits.
    AppendLine(out, "MajorLinkerVersion", 2, nt[26]);
    AppendLine(out, "MinorLinkerVersion", 2, nt[27]);
    AppendLine(out, "SizeOfCode", 8, ReadU32(nt, 28));
    AppendLine(out, "SizeOfInitializedData", 8, ReadU32(nt, 32));
    AppendLine(out, "SizeOfUninitializedData", 8, ReadU32(nt, 36));
    AppendLine(out, "AddressOfEntryPoint", 8, ReadU32(nt, 40));
    AppendLine(out, "BaseOfCode", 8, ReadU32(nt, 44));
    AppendLine(out, "BaseOfData", 8, ReadU32(nt, 48));
    return out;
}

} // namespace kivra
