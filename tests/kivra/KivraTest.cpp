/*
 * Tests the three PE-reading calls against images from PeImage and its variants, written as real
 * files into a fresh folder for each test. Each test writes bytes through the fixture, then calls
 * the library through helpers that turn the native path into UTF-16 and flatten the UTF-16 output
 * to ASCII. The checks cover result codes and errno, the machine and kind texts, the report's CR
 * LF lines, caller buffers left untouched on failure and never written past their stated sizes,
 * and open descriptors, which are counted through /proc/self/fd before and after a run so a leak
 * shows as a difference.
 */
#include "kivra/Kivra.h"
#include "platform/Event.h"
#include "platform/NativeNameUtf16.h"
#include "tests/kivra/PeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace kivratest;

namespace {

// Gives each test its own temporary folder, made in SetUp and removed with everything in it in
// TearDown, so files written by one test never reach another.
class KivraFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so the template has to be a writable array and not
        // a string literal.
        char tmpl[] = "/tmp/kivra-test-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Creates or truncates name in the test folder and returns its path; loops that reuse one
    // name, such as "t.exe", overwrite the previous case's bytes. Open and write failures are only
    // non-fatal expectations, so the test goes on and its later checks fail.
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = dir_ + "/" + name;
        const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        EXPECT_GE(fd, 0);
        // With no bytes the file is left at zero length; the "empty file" case depends on this.
        if (!bytes.empty()) {
            EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        }
        ::close(fd);
        return path;
    }

    std::string dir_;
};

// The library takes UTF-16 paths, so each native path goes through the same conversion the product
// uses, which keeps non-UTF-8 names reachable.
std::u16string U16(const std::string& nativePath)
{
    return platform::Utf16FromNativeName(nativePath);
}

// Keeps only the low byte of each UTF-16 unit and stops at the first zero, which is enough for the
// ASCII texts the library writes; the buffer must be zero-terminated.
std::string Ascii(const char16_t* text)
{
    std::string out;
    for (; *text; ++text) out += static_cast<char>(*text);
    return out;
}

struct Info {
    int result = 0;
    int error = 0;
    std::uint16_t machine = 0;
    std::uint16_t characteristics = 0;
    std::string machineText;
    std::string kindText;
};

// Calls KivraGetPEFileInfo with 512-unit text buffers. They are zero-filled first, so a call that
// writes nothing yields empty strings, and machine and characteristics start at 0 for the same
// reason.
Info GetInfo(const std::string& path, platform::Event* abort = nullptr)
{
    Info info;
    char16_t machineText[512] = {};
    char16_t kindText[512] = {};
    // errno is cleared before the call, so error holds only what this call set.
    errno = 0;
    info.result = KivraGetPEFileInfo(U16(path).c_str(), &info.machine, machineText, 512,
                                     &info.characteristics, kindText, 512, abort);
    info.error = errno;
    info.machineText = Ascii(machineText);
    info.kindText = Ascii(kindText);
    return info;
}

// Splits on CR LF and flags text left after the last CR LF: "a\r\nb\r\n" gives {"a", "b"} with
// start ending at 6, the full size, while "a\r\nb" gives {"a"} with start 3 against a size of 4, a
// failure.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "text does not end with CR LF";
    return lines;
}

// Runs KivraPEFileToString into a zeroed 10240-unit buffer. A failed call writes nothing, so the
// returned text is then empty; pass result to see the code.
std::string Report(const std::string& path, int* result = nullptr)
{
    std::vector<char16_t> text(10240, u'\0');
    const int r = KivraPEFileToString(U16(path).c_str(), text.data(), int(text.size()), nullptr);
    if (result) *result = r;
    return Ascii(text.data());
}

// Counts entries whose names do not start with '.', which skips "." and "..". The descriptor
// opendir itself holds is counted on every call, so comparing two counts still balances.
int OpenDescriptors()
{
    int count = 0;
    DIR* d = ::opendir("/proc/self/fd");
    while (dirent* e = ::readdir(d)) count += e->d_name[0] != '.';
    ::closedir(d);
    return count;
}

} // namespace

// 0x2102 sets the DLL, executable and 32-bit flags; the kind text lists them in the order DLL,
// EXE, 32B, each followed by a blank.
TEST_F(KivraFiles, Dll32GivesMachineAndKindTexts)
{
    const Info info = GetInfo(Write("a.dll", PeImage()));
    EXPECT_EQ(info.result, KivraOk);
    EXPECT_EQ(info.machine, 0x014C);
    EXPECT_EQ(info.characteristics, 0x2102);
    EXPECT_EQ(info.machineText, "x86");
    EXPECT_EQ(info.kindText, "DLL EXE 32B ");
}

TEST_F(KivraFiles, Program64IsFoundThroughThe32BitLayout)
{
    const Info info = GetInfo(Write("a.exe", PeImage({.pe64 = true, .machine = 0x8664, .characteristics = 0x0022})));
    EXPECT_EQ(info.result, KivraOk);
    EXPECT_EQ(info.machineText, "x64");
    EXPECT_EQ(info.kindText, "EXE ");
}

// An unknown machine is shown as four lower-case hex digits, so 0x01C4 gives "01c4". Only the DLL
// (0x2000), executable (0x0002), 32-bit (0x1000... no, 0x0100) and system (0x1000) flags are
// named. For example 0xEFFD has 0x0002 and 0x1000 clear, so it gives only "DLL 32B ", and 0x0040
// gives "".
TEST_F(KivraFiles, MachineAndKindTextsFollowTheirTables)
{
    const struct {
        std::uint16_t machine, characteristics;
        const char* machineText;
        const char* kindText;
    } cases[] = {
        {0x8664, 0x0000, "x64", ""},
        {0x0200, 0x1000, "IA64", "SYS "},
        {0x014C, 0x3102, "x86", "DLL EXE 32B SYS "},
        {0x01C4, 0x0100, "01c4", "32B "},
        {0xAA64, 0xEFFD, "aa64", "DLL 32B "},
        {0x0001, 0x0040, "0001", ""},
    };
    for (const auto& c : cases) {
        const Info info = GetInfo(Write("t.exe", PeImage({.machine = c.machine, .characteristics = c.characteristics})));
        EXPECT_EQ(info.result, KivraOk);
        EXPECT_EQ(info.machineText, c.machineText) << std::hex << c.machine;
        EXPECT_EQ(info.kindText, c.kindText) << std::hex << c.characteristics;
    }
}

TEST_F(KivraFiles, Report32ListsEveryFieldLineByLine)
{
    // Starts at a value the library never returns, so a result that is never written can't pass as
    // KivraOk.
    int result = -7;
    const std::vector<std::string> lines = Lines(Report(Write("a.dll", PeImage()), &result));
    EXPECT_EQ(result, KivraOk);
    const std::vector<std::string> expected = {
        "== IMAGE_DOS_HEADER ==",
        "e_magic = 0x5a4d",
        "e_cblp = 0x0090",
        "e_cp = 0x0003",
        "e_crlc = 0x0000",
        "e_cparhdr = 0x0004",
        "e_minalloc = 0x0000",
        "e_maxalloc = 0xffff",
        "e_ss = 0x0000",
        "e_sp = 0x00b8",
        "e_csum = 0x0000",
        "e_ip = 0x0000",
        "e_cs = 0x0000",
        "e_lfarlc = 0x0040",
        "e_ovno = 0x0000",
        "e_oemid = 0x1234",
        "e_oeminfo = 0xabcd",
        "== IMAGE_NT_HEADERS32 ==",
        "Signature = 0x00004550",
        "== IMAGE_FILE_HEADER ==",
        "Machine = 0x014c IMAGE_FILE_MACHINE_I386",
        "NumberOfSections = 0x0005",
        "TimeDateStamp = 0x5f3e2a10",
        "PointerToSymbolTable = 0x00000000",
        "NumberOfSymbols = 0x00000000",
        "SizeOfOptionalHeader = 0x00e0",
        "Characteristics = 0x2102 IMAGE_FILE_EXECUTABLE_IMAGE|IMAGE_FILE_32BIT_MACHINE|IMAGE_FILE_DLL|",
        "== IMAGE_OPTIONAL_HEADER32 ==",
        "Magic = 0x010b",
        "MajorLinkerVersion = 0x0e",
        "MinorLinkerVersion = 0x1d",
        "SizeOfCode = 0x00012400",
        "SizeOfInitializedData = 0x00009a00",
        "SizeOfUninitializedData = 0x00000000",
        "AddressOfEntryPoint = 0x000013c5",
        "BaseOfCode = 0x00001000",
        "BaseOfData = 0x00014000",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(KivraFiles, Report64ShowsAmd64AndTheLowHalfOfTheImageBase)
{
    const std::vector<std::string> lines = Lines(Report(Write("a.exe", PeImage({.pe64 = true, .machine = 0x8664, .characteristics = 0x0022}))));
    // A report always has 37 lines; index 20 is the Machine line, and the lines before it do not
    // depend on the image.
    ASSERT_EQ(lines.size(), 37u);
    // Lines 1-20 are those of any image; from the file header on:
    const std::vector<std::string> tail(lines.begin() + 20, lines.end());
    // The 64-bit image is still read through the 32-bit optional-header layout, so it gets the
    // IMAGE_OPTIONAL_HEADER32 heading, and the BaseOfData slot holds the low 32 bits of the 8-byte
    // ImageBase that PE32+ stores there.
    const std::vector<std::string> expected = {
        "Machine = 0x8664 IMAGE_FILE_MACHINE_AMD64",
        "NumberOfSections = 0x0005",
        "TimeDateStamp = 0x5f3e2a10",
        "PointerToSymbolTable = 0x00000000",
        "NumberOfSymbols = 0x00000000",
        "SizeOfOptionalHeader = 0x00f0",
        "Characteristics = 0x0022 IMAGE_FILE_EXECUTABLE_IMAGE|IMAGE_FILE_LARGE_ADDRESS_AWARE|",
        "== IMAGE_OPTIONAL_HEADER32 ==",
        "Magic = 0x020b",
        "MajorLinkerVersion = 0x0e",
        "MinorLinkerVersion = 0x1d",
        "SizeOfCode = 0x00012400",
        "SizeOfInitializedData = 0x00009a00",
        "SizeOfUninitializedData = 0x00000000",
        "AddressOfEntryPoint = 0x000013c5",
        "BaseOfCode = 0x00001000",
        "BaseOfData = 0x40000000",
    };
    EXPECT_EQ(tail, expected);
}

TEST_F(KivraFiles, ReportLeavesABlankBeforeTheLineEndWithoutNameOrFlags)
{
    const std::vector<std::string> lines = Lines(Report(Write("t.exe", PeImage({.machine = 0x1234, .characteristics = 0x0040}))));
    ASSERT_EQ(lines.size(), 37u);
    // Index 20 is the Machine line and index 26 the Characteristics line; an unnamed machine, and
    // flags that name nothing, still leave the blank after the hex value.
    EXPECT_EQ(lines[20], "Machine = 0x1234 ");
    EXPECT_EQ(lines[26], "Characteristics = 0x0040 ");
}

TEST_F(KivraFiles, LongestReportFitsItsStatedSizeExactly)
{
    // This machine and flag pair is the case the test treats as the longest report.
    const std::string path = Write("t.exe", PeImage({.machine = 0x0001, .characteristics = 0xFFFF}));
    // The buffer is one unit longer than KivraReportSize and filled with '#', so any write past
    // the stated size shows at the last index.
    std::vector<char16_t> text(KivraReportSize + 1, u'#');
    EXPECT_EQ(KivraPEFileToString(U16(path).c_str(), text.data(), KivraReportSize - 1, nullptr), KivraBufferTooSmall);
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u'#'; }))
        << "a report that does not fit leaves the buffer alone";

    EXPECT_EQ(KivraPEFileToString(U16(path).c_str(), text.data(), KivraReportSize, nullptr), KivraOk);
    // KivraReportSize includes the terminator: the longest report has KivraReportSize - 1
    // characters, so a size one smaller gives KivraBufferTooSmall.
    EXPECT_EQ(std::u16string(text.data()).size(), size_t(KivraReportSize - 1));
    EXPECT_EQ(text[KivraReportSize], u'#');
}

// Damaged and odd files, each with its result; none may read out of bounds.
TEST_F(KivraFiles, DamagedFilesGiveTheirResultCodes)
{
    // Each helper changes one thing in a valid image: e_lfanew at offset 60, the length, or the
    // four-byte signature at kNtOffset.
    auto withLfanew = [](std::uint32_t lfanew) {
        Bytes b = PeImage();
        Put32(b, 60, lfanew);
        return b;
    };
    auto truncated = [](size_t size) {
        Bytes b = PeImage();
        b.resize(size);
        return b;
    };
    auto withSignature = [](std::uint32_t sig) {
        Bytes b = PeImage();
        Put32(b, kNtOffset, sig);
        return b;
    };
    const Bytes text = {'h', 'e', 'l', 'l', 'o', '\n'};
    // A file cut before e_lfanew is judged not PE, but one cut inside it (62 bytes, with the field
    // at 60..63) or short of the NT headers is an OS error with ENODATA. A cut after "PE" passes
    // because the missing bytes read as zero and complete the signature.
    const struct {
        const char* name;
        Bytes bytes;
        int result;
        int error;
    } cases[] = {
        {"empty file", {}, KivraOsError, ENODATA},
        {"one byte", {'M'}, KivraNotMz, 0},
        {"text file", text, KivraNotMz, 0},
        {"just MZ", {'M', 'Z'}, KivraNotPe, 0},
        {"DOS header cut before e_lfanew", truncated(40), KivraNotPe, 0},
        {"cut inside e_lfanew", truncated(62), KivraOsError, ENODATA},
        {"cut before the NT headers", truncated(kNtOffset), KivraOsError, ENODATA},
        {"cut inside the signature", truncated(kNtOffset + 1), KivraNotPe, 0},
        {"cut after \"PE\": the zeros read as zero", truncated(kNtOffset + 2), KivraOk, 0},
        {"cut after the signature", truncated(kNtOffset + 4), KivraOk, 0},
        {"e_lfanew at the end", withLfanew(uint32_t(PeImage().size())), KivraOsError, ENODATA},
        {"e_lfanew past the end", withLfanew(0x7FFFFFF0), KivraOsError, ENODATA},
        {"negative e_lfanew", withLfanew(0xFFFFFFFC), KivraOsError, ENODATA},
        {"e_lfanew into the DOS header", withLfanew(4), KivraNotPe, 0},
        {"signature PE without zeros", withSignature(0x01004550), KivraNotPe, 0},
        {"lower-case mz", [] { Bytes b = PeImage(); b[0] = 'm'; b[1] = 'z'; return b; }(), KivraNotMz, 0},
    };
    // Counted before the loop and compared after it, so a descriptor left open on any result path
    // shows up.
    const int descriptors = OpenDescriptors();
    for (const auto& c : cases) {
        const Info info = GetInfo(Write("damaged.exe", c.bytes));
        EXPECT_EQ(info.result, c.result) << c.name;
        // errno is compared only for KivraOsError rows; the other rows carry 0, but their errno is
        // not checked.
        if (c.result == KivraOsError) {
            EXPECT_EQ(info.error, c.error) << c.name;
        }
        // GetInfo zero-fills its outputs, so an empty machine text and a machine of 0 mean the
        // failed call wrote nothing.
        if (c.result != KivraOk) {
            EXPECT_EQ(info.machineText, "") << c.name << ": outputs are written only on success";
            EXPECT_EQ(info.machine, 0) << c.name;
        }
    }
    EXPECT_EQ(OpenDescriptors(), descriptors) << "every path closes the file";
}

TEST_F(KivraFiles, ThingsThatAreNotFilesFailAtOnceWithTheirError)
{
    // Each path is something open or read can't treat as an ordinary file: missing gives ENOENT, a
    // folder EISDIR, a FIFO and the /dev/null character device EINVAL.
    const std::string fifo = dir_ + "/pipe.exe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir_ + "/folder.exe";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {dir_ + "/missing.exe", ENOENT},
        {folder, EISDIR},
        {fifo, EINVAL}, // must not wait for a writer
        {"/dev/null", EINVAL},
    };
    // The missing path is never opened, and the others must be closed again, so the count must not
    // change.
    const int descriptors = OpenDescriptors();
    for (const auto& c : cases) {
        const Info info = GetInfo(c.path);
        EXPECT_EQ(info.result, KivraOsError) << c.path;
        EXPECT_EQ(info.error, c.error) << c.path;
    }
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST_F(KivraFiles, NameThatIsNotUtf8IsFound)
{
    const std::string path = Write("\x83\x65\x83\x58\x83\x67.dll", PeImage()); // Shift_JIS bytes
    EXPECT_EQ(GetInfo(path).result, KivraOk);
}

TEST_F(KivraFiles, HugeELfanewInsideABigSparseFileIsReadAsUnsigned)
{
    // e_lfanew 0xFFFFFF00 is negative as a signed value; the header sits there.
    const std::string path = Write("big.exe", DosHeader(0xFFFFFF00));
    Bytes nt = PeImage();
    nt.erase(nt.begin(), nt.begin() + kNtOffset);
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // pwrite at that offset leaves a hole, so the file is sparse; filesystems that refuse a file
    // this large skip the test.
    const bool written = ::pwrite(fd, nt.data(), nt.size(), 0xFFFFFF00) == ssize_t(nt.size());
    ::close(fd);
    if (!written) GTEST_SKIP() << "no 4 GiB sparse files here";
    const Info info = GetInfo(path);
    EXPECT_EQ(info.result, KivraOk);
    EXPECT_EQ(info.machineText, "x86");
}

TEST_F(KivraFiles, SignalledAbortEventEndsTheCallWithoutOutputs)
{
    const std::string path = Write("a.dll", PeImage());
    // The event is already set before the call, so each call must stop with KivraAborted and write
    // no output, and the caller's event must stay set afterwards.
    platform::Event abort(true, true);
    const Info info = GetInfo(path, &abort);
    EXPECT_EQ(info.result, KivraAborted);
    EXPECT_EQ(info.machineText, "");
    EXPECT_TRUE(abort.IsSet()) << "the library never resets the caller's event";

    std::vector<char16_t> text(10240, u'x');
    // The last unit is set to zero so the buffer is terminated; text[0] still being 'x' after the
    // call shows nothing was written.
    text.back() = 0;
    EXPECT_EQ(KivraPEFileToString(U16(path).c_str(), text.data(), int(text.size()), &abort), KivraAborted);
    EXPECT_EQ(text[0], u'x');

    // A default event that is not set lets the same file read normally, so the abort came from the
    // event and not from the file.
    platform::Event quiet;
    EXPECT_EQ(GetInfo(path, &quiet).result, KivraOk);
}

TEST_F(KivraFiles, CallerBuffersAreKeptOnFailureAndNeverOverrun)
{
    // Machine 0x0200 gives "IA64", the four-character text the size checks below are measured
    // against.
    const std::string pe = Write("a.exe", PeImage({.machine = 0x0200}));
    const std::string notPe = Write("a.txt", {'a', 'b', 'c'});

    // Only the code when every output is null.
    EXPECT_EQ(KivraGetPEFileInfo(U16(pe).c_str(), nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr), KivraOk);

    // A failed read leaves the caller's texts as they were.
    char16_t machineText[8] = u"keep";
    char16_t kindText[20] = u"keep";
    EXPECT_EQ(KivraGetPEFileInfo(U16(notPe).c_str(), nullptr, machineText, 8, nullptr, kindText, 20, nullptr), KivraNotMz);
    EXPECT_EQ(Ascii(machineText), "keep");
    EXPECT_EQ(Ascii(kindText), "keep");

    // "IA64" needs 5 characters: with 4 nothing at all is written.
    std::uint16_t machine = 7;
    char16_t small[6] = u"#####";
    EXPECT_EQ(KivraGetPEFileInfo(U16(pe).c_str(), &machine, small, 4, nullptr, kindText, 20, nullptr), KivraBufferTooSmall);
    EXPECT_EQ(machine, 7);
    EXPECT_EQ(Ascii(small), "#####");
    EXPECT_EQ(Ascii(kindText), "keep");
    EXPECT_EQ(KivraGetPEFileInfo(U16(pe).c_str(), &machine, small, KivraMachineTextSize, nullptr, kindText, KivraKindTextSize, nullptr), KivraOk);
    EXPECT_EQ(Ascii(small), "IA64");
    EXPECT_EQ(machine, 0x0200);

    // The header buffers must hold the headers.
    unsigned char dos[64], nt[248];
    EXPECT_EQ(KivraGetPEFileHeader(U16(pe).c_str(), dos, 63, nt, 248, nullptr), KivraBufferTooSmall);
    EXPECT_EQ(KivraGetPEFileHeader(U16(pe).c_str(), dos, 64, nt, 247, nullptr), KivraBufferTooSmall);
    EXPECT_EQ(KivraGetPEFileHeader(U16(pe).c_str(), dos, 64, nt, 248, nullptr), KivraOk);
    // The NT buffer starts with the signature, so its first byte is 'P'.
    EXPECT_EQ(nt[0], 'P');

    // A report on a file that is not "MZ" leaves the text alone.
    char16_t report[16] = u"previous";
    EXPECT_EQ(KivraPEFileToString(U16(notPe).c_str(), report, 16, nullptr), KivraNotMz);
    EXPECT_EQ(Ascii(report), "previous");
}

TEST_F(KivraFiles, HeaderBuffersAreZeroFilledPastAShortFile)
{
    Bytes b = PeImage();
    // The file ends 10 bytes into the NT headers.
    b.resize(kNtOffset + 10);
    const std::string path = Write("short.exe", b);
    unsigned char dos[64], nt[248];
    // The buffer is pre-filled with 0xEE, so zeros past byte 10 show the library filled the rest
    // and did not leave it as it was.
    std::fill(std::begin(nt), std::end(nt), 0xEE);
    ASSERT_EQ(KivraGetPEFileHeader(U16(path).c_str(), dos, 64, nt, 248, nullptr), KivraOk);
    EXPECT_TRUE(std::all_of(nt + 10, nt + 248, [](unsigned char c) { return c == 0; }));
}

// Mutated fixtures: whatever the bytes, a result from the table, no overrun,
// and a report within its size.
TEST_F(KivraFiles, MutatedImagesNeverCrashOrOverrun)
{
    // A fixed seed makes every run mutate the same way, so a failing run number can be reproduced.
    std::mt19937 random(20261213);
    const Bytes bases[] = {PeImage(), PeImage({.pe64 = true, .machine = 0x8664, .characteristics = 0x0022})};
    const int descriptors = OpenDescriptors();
    int run = 0;
    for (const Bytes& base : bases) {
        for (int i = 0; i < 1500; ++i, ++run) {
            Bytes b = base;
            // The four mutations are a cut to any length from 0 to the full size, a random
            // e_lfanew, an e_lfanew near or just past the end (below size + 8), and one to eight
            // random bytes overwritten.
            switch (random() % 4) {
            case 0: b.resize(random() % (b.size() + 1)); break;
            case 1: Put32(b, 60, random()); break;
            case 2: Put32(b, 60, random() % (b.size() + 8)); break;
            default:
                for (int k = 1 + random() % 8; k > 0 && !b.empty(); --k) b[random() % b.size()] = random();
            }
            const std::string path = Write("m.exe", b);
            const Info info = GetInfo(path);
            // A mutated file may only give a result from this set; an OS error is accepted only
            // with ENODATA, the short-read case.
            ASSERT_TRUE(info.result == KivraOk || info.result == KivraNotMz || info.result == KivraNotPe
                        || (info.result == KivraOsError && info.error == ENODATA))
                << "run " << run << " result " << info.result;
            ASSERT_LE(info.machineText.size(), 4u);
            // 16 is the longest possible kind text, "DLL EXE 32B SYS ", four words of four
            // characters each.
            ASSERT_LE(info.kindText.size(), 16u);

            // 16 '#' units past KivraReportSize catch any write beyond the stated size; the report
            // must also give the same result code as the info call on the same bytes.
            std::vector<char16_t> text(KivraReportSize + 16, u'#');
            const int result = KivraPEFileToString(U16(path).c_str(), text.data(), KivraReportSize, nullptr);
            ASSERT_EQ(result, info.result) << "run " << run;
            ASSERT_TRUE(std::all_of(text.begin() + KivraReportSize, text.end(), [](char16_t c) { return c == u'#'; }));
        }
    }
    EXPECT_EQ(OpenDescriptors(), descriptors);
}
