// A stand-in encoder library for the encoding-dialog tests: records every
// call and answers what the test set up (FakeGogoSetup), so that error codes
// and the closing calls can be checked exactly.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <chrono>

#define FAKE_API __attribute__((visibility("default")))

namespace {
struct Fake {
    std::string calls;
    int file = 0;          // files begun (initializeWork calls)
    int frame = 0;         // frame calls in this file
    unsigned frames = 4;   // answered for mode 15
    int failInputFile = 0, failInputCode = 0;
    int failFrame = 0, failFrameCode = 0;
    int frameSleepMs = 0;
    bool writes = false;   // writes the output as an encoder does
    bool namesOnly = false; // knows no output descriptor (mode 0x1002)
    std::string output;    // the output path set
    int outputFd = -1;     // or the output descriptor set (mode 0x1002)
    std::FILE* out = nullptr;
};
Fake& F()
{
    static Fake f;
    return f;
}
void Note(const std::string& s) { F().calls += s + "\n"; }
} // namespace

extern "C" {

static void CloseOutput()
{
    if (F().out)
        std::fclose(F().out);
    F().out = nullptr;
}

// "frames=N input=CODE@FILE frame=CODE@N sleep=MS writes names-only"; resets the
// record. With writes the output (its path, or the descriptor given) is
// opened as an encoder opens it (cut to nothing) and each frame adds 100
// bytes to it.
FAKE_API void FakeGogoSetup(const char* text)
{
    CloseOutput();
    F() = Fake();
    const char* p = text;
    unsigned a = 0, b = 0;
    while (p && *p) {
        if (std::sscanf(p, "frames=%u", &a) == 1) F().frames = a;
        else if (std::sscanf(p, "input=%u@%u", &a, &b) == 2) { F().failInputCode = int(a); F().failInputFile = int(b); }
        else if (std::sscanf(p, "frame=%u@%u", &a, &b) == 2) { F().failFrameCode = int(a); F().failFrame = int(b); }
        else if (std::sscanf(p, "sleep=%u", &a) == 1) F().frameSleepMs = int(a);
        else if (std::strncmp(p, "writes", 6) == 0) F().writes = true;
        else if (std::strncmp(p, "names-only", 10) == 0) F().namesOnly = true;
        p = std::strchr(p, ' ');
        if (p) ++p;
    }
}

FAKE_API const char* FakeGogoCalls() { return F().calls.c_str(); }

FAKE_API int MPGE_initializeWork(void)
{
    ++F().file;
    F().frame = 0;
    Note("init");
    return 0;
}

FAKE_API int MPGE_setConfigure(std::uint32_t mode, std::uint32_t value, std::uintptr_t value2)
{
    if (mode == 0x1002) {
        Note("set " + std::to_string(mode) + " " + std::to_string(value));
        if (F().namesOnly)
            return 11;
        F().outputFd = int(value);
        F().output.clear();
        return 0;
    }
    if (mode == 1 || mode == 2) {
        Note("set " + std::to_string(mode) + " " + reinterpret_cast<const char*>(value2));
        if (mode == 2) {
            F().output = reinterpret_cast<const char*>(value2);
            F().outputFd = -1;
        }
        if (mode == 1 && F().file == F().failInputFile)
            return F().failInputCode;
        return 0;
    }
    Note("set " + std::to_string(mode) + " " + std::to_string(std::int32_t(value)));
    return 0;
}

FAKE_API int MPGE_detectConfigure(void)
{
    Note("detect");
    if (F().writes && F().outputFd >= 0) {
        const int fd = ::dup(F().outputFd);
        if (fd < 0 || ::ftruncate(fd, 0) != 0 || !(F().out = ::fdopen(fd, "w")))
            return 14;
    } else if (F().writes && !(F().out = std::fopen(F().output.c_str(), "w"))) {
        return 14;
    }
    return 0;
}

FAKE_API int MPGE_getConfigure(std::uint32_t mode, void* value)
{
    Note("get " + std::to_string(mode));
    *static_cast<std::uint32_t*>(value) = F().frames;
    return 0;
}

FAKE_API int MPGE_processFrame(void)
{
    ++F().frame;
    if (F().frameSleepMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(F().frameSleepMs));
    if (F().frame == F().failFrame)
        return F().failFrameCode;
    if (F().out)
        std::fwrite(std::string(100, 'm').data(), 1, 100, F().out);
    return unsigned(F().frame) <= F().frames ? 0 : 1;
}

FAKE_API int MPGE_closeCoder(void)
{
    Note("close");
    CloseOutput();
    return 0;
}

FAKE_API int MPGE_endCoder(void)
{
    Note("end");
    CloseOutput();
    return 0;
}

FAKE_API int MPGE_getVersion(std::uint32_t* version, char* text)
{
    *version = 7;
    // Fills the whole promised buffer with no terminator: the caller must cope.
    std::memset(text, 'v', 260);
    return 0;
}

} // extern "C"
