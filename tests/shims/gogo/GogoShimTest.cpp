// The MP3 encoder library, loaded as the program loads it, on WAV files made
// here; the MP3s it writes are read back by a frame-header scan.
#include "Mp3Scan.h"
#include "WavFixture.h"

#include "shims/gogo/WavReader.h"
#include "tests/platform/FifoTrap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Loads the encoder library with RTLD_NOW, so symbols are bound at load, and RTLD_LOCAL, so they
// stay out of the global namespace; it is closed on destruction. Get looks a symbol up by name and
// casts it to the function type given.
struct GogoLib {
    void* handle = dlopen(GOGO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    template <class F>
    F Get(const char* name) { return reinterpret_cast<F>(dlsym(handle, name)); }
    ~GogoLib() { if (handle) dlclose(handle); }
};

// Each test gets a fresh directory made by mkdtemp and removed in TearDown; the helpers call the
// library's exported entry points by name.
class GogoShim : public ::testing::Test {
protected:
    void SetUp() override
    {
        // dlerror gives the loader's reason when the library would not open.
        ASSERT_NE(lib.handle, nullptr) << dlerror();
        char tmpl[] = "/tmp/vesk2-gogo-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const char* name) const { return (fs::path(dir) / name).string(); }

    // Passes the path's address as the third argument with a value of 0; the string must live
    // until the call returns. Encode uses mode 1 for the input and mode 2 for the output.
    int SetPath(std::uint32_t mode, const std::string& path)
    {
        return lib.Get<int (*)(std::uint32_t, std::uint32_t, std::uintptr_t)>("MPGE_setConfigure")(
            mode, 0, reinterpret_cast<std::uintptr_t>(path.c_str()));
    }
    // A numeric setting goes in the second argument, with 0 in place of a pointer.
    int Set(std::uint32_t mode, std::uint32_t value)
    {
        return lib.Get<int (*)(std::uint32_t, std::uint32_t, std::uintptr_t)>("MPGE_setConfigure")(mode, value, 0);
    }
    int Init() { return lib.Get<int (*)()>("MPGE_initializeWork")(); }
    int Detect() { return lib.Get<int (*)()>("MPGE_detectConfigure")(); }
    int Frame() { return lib.Get<int (*)()>("MPGE_processFrame")(); }
    // Each Init in these tests is matched by End, which closes and then ends the coder, so the
    // next Init starts fresh.
    void End()
    {
        lib.Get<int (*)()>("MPGE_closeCoder")();
        lib.Get<int (*)()>("MPGE_endCoder")();
    }
    // Setting 15 is read back as the count that Encode compares with the number of successful
    // frame calls.
    std::uint32_t Frames()
    {
        std::uint32_t n = 0;
        EXPECT_EQ(lib.Get<int (*)(std::uint32_t, void*)>("MPGE_getConfigure")(15, &n), 0);
        return n;
    }

    // Encodes in to out; returns the code that ended the frame loop and the
    // number of frame calls that answered 0.
    int Encode(const std::string& in, const std::string& out, std::uint32_t* calls = nullptr,
               std::uint32_t bitRate = 0)
    {
        // Calls run in the order Init, input, output, optional bit rate, Detect; the first nonzero
        // code stops the chain, and End still runs before it is returned.
        EXPECT_EQ(Init(), 0);
        int r = SetPath(1, in);
        if (r == 0)
            r = SetPath(2, out);
        if (r == 0 && bitRate)
            r = Set(4, bitRate);
        if (r == 0)
            r = Detect();
        if (r != 0) {
            End();
            return r;
        }
        const std::uint32_t expected = Frames();
        std::uint32_t n = 0;
        // The cap of 1,000,000 calls ends the test if the encoder never stops; r keeps the code
        // that ended the loop, which is 1 at a normal end in the tests below.
        while ((r = Frame()) == 0 && n < 1000000)
            ++n;
        EXPECT_EQ(n, expected) << "the frame count is the number of frame calls";
        if (calls)
            *calls = n;
        End();
        return r;
    }

    GogoLib lib;
    std::string dir;
};

TEST_F(GogoShim, SineToneEncodesToFramesOfItsDurationInEveryInputFormat)
{
    struct Case {
        int channels, rate, bits;
        std::uint32_t bitRate;
        int outChannels, outRate;
        bool info; // a frame this small has no room for the info frame
    };
    const Case cases[] = {
        {2, 44100, 16, 128, 2, 44100, true},
        {1, 44100, 16, 64, 1, 44100, true},
        {2, 48000, 24, 192, 2, 48000, true},
        {1, 22050, 8, 32, 1, 22050, false},
        {2, 32000, 16, 0, 2, 32000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << "ch " << c.rate << " Hz " << c.bits << " bit");
        const std::string wav = Path("tone.wav"), mp3 = Path("tone.mp3");
        // The returned sample count is the lower bound the coded length is checked against below.
        const std::uint64_t samples = WriteSineWav(wav, c.channels, c.rate, c.bits, 1.5);
        ASSERT_EQ(Encode(wav, mp3, nullptr, c.bitRate), 1);
        const Mp3Scan s = ScanMp3(mp3);
        EXPECT_TRUE(s.ok);
        EXPECT_EQ(s.infoFrame, c.info);
        EXPECT_EQ(s.sampleRate, c.outRate);
        EXPECT_EQ(s.channels, c.outChannels);
        // Whole input, plus the encoder's delay and padding, less than three frames.
        const std::uint64_t coded = std::uint64_t(s.audioFrames) * std::uint64_t(s.samplesPerFrame);
        EXPECT_GE(coded, samples);
        EXPECT_LT(coded - samples, 3u * std::uint64_t(s.samplesPerFrame));
        // Constant bit rate: the asked one, else the encoder's default.
        ASSERT_FALSE(s.bitRates.empty());
        // A bit rate of 0 leaves the encoder's choice, so every frame must then match the first.
        for (int kbps : s.bitRates)
            ASSERT_EQ(kbps, c.bitRate ? int(c.bitRate) : s.bitRates.front());
    }
}

TEST_F(GogoShim, DamagedOrUnsupportedWavIsRefusedAtTheInputFile)
{
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        int code;
    };
    // Appends dataBytes zero bytes after the header, as the sample data.
    auto withData = [](std::vector<unsigned char> header, std::size_t dataBytes) {
        header.resize(header.size() + dataBytes, 0);
        return header;
    };
    std::vector<unsigned char> riffTooLong = withData(WavHeader(2, 44100, 16, 400), 400);
    // Byte 4 is the low byte of the little-endian RIFF size.
    riffTooLong[4] = 0xFF; // the RIFF size claims far more than the file holds
    std::vector<unsigned char> cutShort = WavHeader(2, 44100, 16, 0);
    cutShort.resize(30);
    // The RIFF size of 4 covers only "WAVE", leaving no room for a format chunk.
    std::vector<unsigned char> noFmt = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
    // Every damaged or unsupported file is refused with 17 when set as the input; a missing file
    // gives 13 instead.
    const Case cases[] = {
        {"not RIFF", withData({'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, 8), 17},
        {"data claims more than the file", withData(WavHeader(2, 44100, 16, 1000000), 400), 17},
        {"RIFF claims more than the file", riffTooLong, 17},
        {"no format chunk", noFmt, 17},
        {"header cut short", cutShort, 17},
        {"float samples", withData(WavHeader(2, 44100, 32, 400, 3), 400), 17},
        {"32-bit PCM", withData(WavHeader(2, 44100, 32, 400), 400), 17},
        {"three channels", withData(WavHeader(3, 44100, 16, 600), 600), 17},
        {"odd sample rate", withData(WavHeader(2, 12345, 16, 400), 400), 17},
        {"empty file", {}, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string wav = Path("bad.wav");
        WriteBytes(wav, c.bytes);
        EXPECT_EQ(Init(), 0);
        EXPECT_EQ(SetPath(1, wav), c.code);
        End();
    }
    EXPECT_EQ(Init(), 0);
    EXPECT_EQ(SetPath(1, Path("missing.wav")), 13);
    End();
}

// The encoder runs on the caller's thread: a FIFO it waited on would freeze
// the window that called it.
TEST_F(GogoShim, FifoInputIsRefusedWithoutWaitingForAWriter)
{
    FifoTrap trap(Path("song.wav"));
    ASSERT_TRUE(trap.Made());
    // Timed because a blocking open would hang until a writer came; refusal must take under two
    // seconds, and the trap must never see the encoder wait.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Init(), 0);
    EXPECT_EQ(SetPath(1, Path("song.wav")), 13);
    End();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(trap.Waited());
}

TEST_F(GogoShim, OutputNeverOverwritesItsInput)
{
    const std::string wav = Path("in.wav");
    WriteSineWav(wav, 2, 44100, 16, 0.2);
    const auto before = fs::file_size(wav);
    fs::create_symlink(wav, Path("link.mp3"));
    // The input named three ways, directly, through a symlink and with "./", must all be refused
    // with 14 and leave the input's size unchanged.
    for (const std::string& out : {wav, Path("link.mp3"), Path("./in.wav")}) {
        SCOPED_TRACE(out);
        EXPECT_EQ(Encode(wav, out), 14);
        EXPECT_EQ(fs::file_size(wav), before);
    }
}

TEST_F(GogoShim, WrongSettingsAreRefusedWithTheirCodes)
{
    const std::string wav = Path("in.wav");
    WriteSineWav(wav, 2, 44100, 16, 0.2);
    struct Case {
        std::uint32_t mode, value;
        int code;
    };
    // Each row is a mode, a value and the expected code; mode 4 is the bit rate setting that
    // Encode uses. The code can come from Set or, if Set accepts, from Detect.
    const Case cases[] = {{4, 100, 16}, {6, 12345, 15}, {5, 48000, 15}, {3, 9, 20}, {17, 2, 11}, {99, 0, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " value " << c.value);
        EXPECT_EQ(Init(), 0);
        ASSERT_EQ(SetPath(1, wav), 0);
        ASSERT_EQ(SetPath(2, Path("out.mp3")), 0);
        int r = Set(c.mode, c.value);
        if (r == 0)
            r = Detect();
        EXPECT_EQ(r, c.code);
        End();
    }
}

TEST_F(GogoShim, EmptyDataEndsAtOnceWithZeroFrames)
{
    const std::string wav = Path("empty.wav");
    WriteBytes(wav, WavHeader(2, 44100, 16, 0));
    // Starts at 99 so that a 0 afterwards shows Encode stored the count.
    std::uint32_t calls = 99;
    EXPECT_EQ(Encode(wav, Path("empty.mp3"), &calls), 1);
    EXPECT_EQ(calls, 0u);
}

TEST_F(GogoShim, VersionTextIsTerminatedWithinItsBuffer)
{
    // 261 bytes filled with 'x': a terminator is required within the first 260, so a text that
    // fills the buffer unterminated is caught.
    char text[261];
    std::memset(text, 'x', sizeof text);
    std::uint32_t version = 0;
    ASSERT_EQ(lib.Get<int (*)(std::uint32_t*, char*)>("MPGE_getVersion")(&version, text), 0);
    const void* end = std::memchr(text, 0, 260);
    ASSERT_NE(end, nullptr);
    EXPECT_GT(std::strlen(text), 0u);
    EXPECT_NE(version, 0u);
}

} // namespace
