// The MP3 encoder exports over LAME. The state is process-wide, as callers of
// this interface expect: one encoding at a time, on one thread.
#include "platform/LookedEntry.h"
#include "shims/gogo/Gogo.h"
#include "shims/gogo/WavReader.h"

#include <lame/lame.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Marks a setting the caller never gave; ApplySettings then leaves LAME's default in place for it.
constexpr int kNotSet = -1;

// Filled by MPGE_setConfigure and read only by MPGE_detectConfigure. MPGE_initializeWork and
// MPGE_endCoder reset it; CloseCoder keeps it. output and outputFd exclude each other: setting one
// clears the other.
struct Settings {
    std::string input;
    std::string output;
    int outputFd = -1; // the caller's, borrowed (MC_OUTPUTFD)
    int encodeMode = kNotSet;
    int bitRate = kNotSet;
    int inpFreq = kNotSet;
    int outFreq = kNotSet;
    int usePsy = kNotSet;
    int useLpf16 = kNotSet;
    int emphasis = kNotSet;
    int vbr = kNotSet;
};

// The live state of the one encoding, built by MPGE_detectConfigure and used up by
// MPGE_processFrame. lame and out are both set only between a successful detect and the next
// CloseCoder. left, right and mp3 are reused across frame calls.
struct Coder {
    Settings settings;
    gogo::WavReader reader;
    lame_global_flags* lame = nullptr;
    std::FILE* out = nullptr;
    std::size_t chunk = 0;      // input samples per frame call
    std::uint32_t frameCalls = 0;
    // Set once the flush has run; from then on MPGE_processFrame refuses every call until
    // CloseCoder clears it.
    bool finished = false;
    std::vector<int> left, right;
    std::vector<unsigned char> mp3;
};

// A function-local static, built on first use and shared by every export.
Coder& State()
{
    static Coder coder;
    return coder;
}

// Works in any state, including the half-built one left after a failed step of
// MPGE_detectConfigure, because each member is checked or reset. Settings survive, so the caller
// can detect again.
void CloseCoder(Coder& c)
{
    if (c.lame)
        lame_close(c.lame);
    c.lame = nullptr;
    if (c.out)
        std::fclose(c.out);
    c.out = nullptr;
    c.reader.Close();
    c.finished = false;
}

bool ValidRate(int rate)
{
    static const int rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    for (int r : rates)
        if (r == rate)
            return true;
    return false;
}

bool ValidBitRate(int kbps)
{
    // The union of the layer III bit-rate tables in kbps; whether a rate suits the chosen output
    // rate is left to lame_init_params.
    static const int rates[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 192, 224, 256, 320};
    for (int r : rates)
        if (r == kbps)
            return true;
    return false;
}

// The output may not be the input itself, under its own name or another one.
bool IsInput(const std::string& input, const Settings& s)
{
    struct stat in {}, out {};
    if (::stat(input.c_str(), &in) != 0)
        return false;
    // A borrowed descriptor has no path, so it is checked through fstat. An output that does not
    // exist yet fails stat and counts as not the input.
    if (s.outputFd >= 0 ? ::fstat(s.outputFd, &out) != 0 : ::stat(s.output.c_str(), &out) != 0)
        return false;
    return platform::IsSameEntry(out, platform::LookedAt(in));
}

// The output opened for reading and writing, cut to nothing: through a copy
// of the caller's descriptor, else by its path.
std::FILE* OpenOutput(const Settings& s)
{
    // "w+" truncates and allows reading back, which lame_mp3_tags_fid needs; 'e' is glibc's
    // close-on-exec flag.
    if (s.outputFd < 0)
        return std::fopen(s.output.c_str(), "w+be");
    // The duplicate lets fclose release the stream without closing the caller's descriptor.
    const int fd = ::fcntl(s.outputFd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    std::FILE* out = nullptr;
    // The caller's file is truncated and rewound so it holds only this encoding; if either step
    // fails, the duplicate is closed and null is returned.
    if (::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0)
        out = ::fdopen(fd, "w+b");
    if (!out)
        ::close(fd);
    return out;
}

// Opens the file only to validate it, so a bad input is refused as soon as it is set; the probe
// closes on scope exit.
int CheckInput(const std::string& path)
{
    gogo::WavReader probe;
    switch (probe.Open(path)) {
    case gogo::WavError::None: return ME_NOERR;
    case gogo::WavError::Open: return ME_INFILE_NOFOUND;
    default: return ME_WAVETYPE_ERR;
    }
}

// Runs after the reader is open, because the channel count, rate and length come from the WAV
// header. Each value from the caller is range-checked before LAME sees it, and lame_init_params
// comes last, after every setter. A nonzero result is an ME_ code that MPGE_detectConfigure passes
// back.
int ApplySettings(Coder& c)
{
    const Settings& s = c.settings;
    const gogo::WavFormat& f = c.reader.Format();
    lame_set_num_channels(c.lame, f.channels);
    lame_set_in_samplerate(c.lame, f.sampleRate);
    lame_set_num_samples(c.lame, static_cast<unsigned long>(f.frames));
    // The input rate is not converted; a given value must match the header, so 44100 set for a
    // 48000 file gives ME_FREQERROR.
    if (s.inpFreq != kNotSet && s.inpFreq != f.sampleRate)
        return ME_FREQERROR;
    if (s.outFreq != kNotSet) {
        if (!ValidRate(s.outFreq))
            return ME_FREQERROR;
        lame_set_out_samplerate(c.lame, s.outFreq);
    }
    if (s.bitRate != kNotSet) {
        if (!ValidBitRate(s.bitRate))
            return ME_BITRATEERROR;
        lame_set_brate(c.lame, s.bitRate);
    }
    // Mono input forces MONO, whatever mode was asked for.
    if (f.channels == 1) {
        lame_set_mode(c.lame, MONO);
    } else if (s.encodeMode != kNotSet) {
        switch (s.encodeMode) {
        case 0: lame_set_mode(c.lame, MONO); break;
        case 1: lame_set_mode(c.lame, STEREO); break;
        case 2: lame_set_mode(c.lame, JOINT_STEREO); break;
        case 3: lame_set_mode(c.lame, JOINT_STEREO); lame_set_force_ms(c.lame, 1); break;
        case 4: lame_set_mode(c.lame, DUAL_CHANNEL); break;
        default: return ME_BADMODEORLAYER;
        }
    }
    if (s.emphasis != kNotSet) {
        // 0, 1 and 3 are the MPEG emphasis codes; 2 is reserved.
        if (s.emphasis != 0 && s.emphasis != 1 && s.emphasis != 3)
            return ME_PARAMERROR;
        lame_set_emphasis(c.lame, s.emphasis);
    }
    if (s.vbr != kNotSet) {
        // LAME's VBR quality scale runs from 0 (best) to 9.
        if (s.vbr < 0 || s.vbr > 9)
            return ME_PARAMERROR;
        lame_set_VBR(c.lame, vbr_default);
        lame_set_VBR_quality(c.lame, float(s.vbr));
    }
    if (s.useLpf16 == 1)
        lame_set_lowpassfreq(c.lame, 16000);
    if (s.usePsy == 0)
        lame_set_quality(c.lame, 7); // the fast path without the full analysis
    return lame_init_params(c.lame) < 0 ? ME_PARAMERROR : ME_NOERR;
}

} // namespace

extern "C" {

// Drops any encoding in progress and all settings. The calls run as initialize, setConfigure,
// detectConfigure, then processFrame until ME_EMPTYSTREAM, then closeCoder and endCoder.
int MPGE_initializeWork(void)
{
    Coder& c = State();
    CloseCoder(c);
    c.settings = Settings();
    return ME_NOERR;
}

int MPGE_setConfigure(std::uint32_t mode, std::uint32_t value, std::uintptr_t value2)
{
    Settings& s = State().settings;
    // 0xFFFFFFFF becomes -1, which equals kNotSet and so reads as not set.
    const int v = static_cast<int>(value);
    switch (mode) {
    case MC_INPUTFILE:
    case MC_OUTPUTFILE: {
        // For file modes the path arrives as a pointer in value2.
        const char* path = reinterpret_cast<const char*>(value2);
        if (!path || !*path)
            return mode == MC_INPUTFILE ? ME_INFILE_NOFOUND : ME_OUTFILE_NOFOUND;
        if (mode == MC_INPUTFILE) {
            if (const int r = CheckInput(path))
                return r;
            s.input = path;
        } else {
            s.output = path;
            s.outputFd = -1;
        }
        return ME_NOERR;
    }
    case MC_OUTPUTFD: {
        struct stat st {};
        const int fd = static_cast<int>(value);
        // The output must be a regular file open for reading and writing, because the first frame
        // is read back and rewritten at the end.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDWR)
            return ME_OUTFILE_NOFOUND;
        s.outputFd = fd;
        s.output.clear();
        return ME_NOERR;
    }
    case MC_ENCODEMODE: s.encodeMode = v; return ME_NOERR;
    case MC_BITRATE: s.bitRate = v; return ME_NOERR;
    case MC_INPFREQ: s.inpFreq = v; return ME_NOERR;
    case MC_OUTFREQ: s.outFreq = v; return ME_NOERR;
    // Any nonzero value counts as on.
    case MC_USEPSY: s.usePsy = v ? 1 : 0; return ME_NOERR;
    case MC_USELPF16: s.useLpf16 = v ? 1 : 0; return ME_NOERR;
    case MC_EMPHASIS: s.emphasis = v; return ME_NOERR;
    case MC_VBR: s.vbr = v; return ME_NOERR;
    // Processor extensions, processor count and thread priority are LAME's
    // own business here: taken and ignored.
    case MC_USEMMX:
    case MC_USE3DNOW:
    case MC_USEKNI:
    case MC_USEE3DNOW:
    case MC_CPU:
    case MC_THREAD_PRIORITY: return ME_NOERR;
    default: return ME_PARAMERROR;
    }
}

// The reader opens first to supply the format. The same-file check runs before the output is
// opened, because opening truncates. LAME is configured before the output is opened, so a bad
// setting never touches the output. Each failure ends in CloseCoder.
int MPGE_detectConfigure(void)
{
    Coder& c = State();
    CloseCoder(c);
    if (c.settings.input.empty())
        return ME_INFILE_NOFOUND;
    if (c.settings.output.empty() && c.settings.outputFd < 0)
        return ME_OUTFILE_NOFOUND;
    switch (c.reader.Open(c.settings.input)) {
    case gogo::WavError::None: break;
    case gogo::WavError::Open: return ME_INFILE_NOFOUND;
    default: return ME_WAVETYPE_ERR;
    }
    if (IsInput(c.settings.input, c.settings)) {
        CloseCoder(c);
        return ME_OUTFILE_NOFOUND;
    }
    c.lame = lame_init();
    if (!c.lame) {
        CloseCoder(c);
        return ME_NOMEMORY;
    }
    if (const int r = ApplySettings(c)) {
        CloseCoder(c);
        return r;
    }
    c.out = OpenOutput(c.settings);
    if (!c.out) {
        CloseCoder(c);
        return ME_OUTFILE_NOFOUND;
    }
    const gogo::WavFormat& f = c.reader.Format();
    const std::uint64_t frameSize = std::uint64_t(lame_get_framesize(c.lame));
    const std::uint64_t outRate = std::uint64_t(lame_get_out_samplerate(c.lame));
    // Input samples that make one output frame, so that one call is one frame.
    c.chunk = std::size_t((frameSize * std::uint64_t(f.sampleRate) + outRate - 1) / outRate);
    // Rounded up: 10000 frames with a chunk of 1152 give 9 calls. The flushing call that returns
    // ME_EMPTYSTREAM is not counted.
    c.frameCalls = std::uint32_t((f.frames + c.chunk - 1) / c.chunk);
    // 1.25 times the samples plus 7200 bytes is LAME's worst-case output for one encode call.
    c.mp3.resize(c.chunk * 5 / 4 + 7200);
    return ME_NOERR;
}

int MPGE_getConfigure(std::uint32_t mode, void* value)
{
    Coder& c = State();
    // Only the frame count is reported, and only after a successful detect.
    if (mode != MG_COUNT_FRAME || !value)
        return ME_PARAMERROR;
    if (!c.lame)
        return ME_INTERNALERROR;
    *static_cast<std::uint32_t*>(value) = c.frameCalls;
    return ME_NOERR;
}

// Each call encodes up to chunk samples per channel. Once the reader is empty, the call flushes
// LAME instead, writes the info frame and returns ME_EMPTYSTREAM.
int MPGE_processFrame(void)
{
    Coder& c = State();
    if (!c.lame || !c.out || c.finished)
        return ME_INTERNALERROR;
    // For mono, right is a copy of left, so LAME always gets two buffers.
    const long n = c.reader.Read(c.chunk, c.left, c.right);
    if (n < 0)
        return ME_INTERNALERROR;
    int bytes;
    if (n > 0) {
        bytes = lame_encode_buffer_int(c.lame, c.left.data(), c.right.data(), int(n), c.mp3.data(), int(c.mp3.size()));
    } else {
        bytes = lame_encode_flush(c.lame, c.mp3.data(), int(c.mp3.size()));
        c.finished = true;
    }
    if (bytes < 0)
        return bytes == -1 ? ME_NOMEMORY : ME_INTERNALERROR;
    if (bytes > 0 && std::fwrite(c.mp3.data(), 1, std::size_t(bytes), c.out) != std::size_t(bytes))
        return ME_WRITEERROR;
    if (!c.finished)
        return ME_NOERR;
    // The info frame at the start carries the frame count and the delays
    // (the file is open for reading too, so that it can be rewritten).
    lame_mp3_tags_fid(c.lame, c.out);
    // Flushed here so that write errors surface now and not in CloseCoder, where fclose's result
    // is not checked.
    if (std::fflush(c.out) != 0)
        return ME_WRITEERROR;
    // ME_EMPTYSTREAM signals the normal end of the stream.
    return ME_EMPTYSTREAM;
}

// Keeps the settings; MPGE_endCoder clears them as well.
int MPGE_closeCoder(void)
{
    CloseCoder(State());
    return ME_NOERR;
}

int MPGE_endCoder(void)
{
    Coder& c = State();
    CloseCoder(c);
    c.settings = Settings();
    return ME_NOERR;
}

int MPGE_getVersion(std::uint32_t* version, char* text)
{
    if (version)
        *version = 0x0100;
    // snprintf truncates to kGogoVersionTextSize and always terminates, provided text holds that
    // many bytes.
    if (text)
        std::snprintf(text, kGogoVersionTextSize, "libgogo 1.0 (LAME %s)", get_lame_version());
    return ME_NOERR;
}

} // extern "C"
