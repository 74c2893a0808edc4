/*
 * Walks an MP3 file header by header, stepping by each frame's computed length, and returns early
 * at the first bytes that are no MPEG layer III header. The first frame fixes the sample rate,
 * samples per frame and channel count, and is checked for an Info or Xing tag so it can be left
 * out of the audio count. ok then tells whether the walk ended exactly at the end of the file.
 */
#pragma once
// A frame-header scan of MP3 files for the encoder tests: counts the audio
// frames (the leading info frame left out) and reads their bit rate.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct Mp3Scan {
    int audioFrames = 0;
    int sampleRate = 0;
    int samplesPerFrame = 0;
    int channels = 0;
    bool infoFrame = false;
    std::vector<int> bitRates; // kbit/s of each audio frame
    bool ok = false;           // every byte after the first frame belongs to a frame

    // Duration from the frame count: 100 frames of 1152 samples at 44100 Hz give about 2.61 s; 0
    // when no frame was read.
    double Seconds() const { return sampleRate ? double(audioFrames) * samplesPerFrame / sampleRate : 0; }
};

inline Mp3Scan ScanMp3(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const int rates1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int rates2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int freqs[] = {44100, 48000, 32000, 0};
    Mp3Scan s;
    std::size_t pos = 0;
    bool first = true;
    while (pos + 4 <= b.size()) {
        const unsigned char* h = &b[pos];
        if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
            return s;
        const int version = (h[1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
        const int layer = (h[1] >> 1) & 3;   // 1: layer III
        const int rateIndex = h[2] >> 4;
        const int freqIndex = (h[2] >> 2) & 3;
        const int padding = (h[2] >> 1) & 1;
        const int mode = h[3] >> 6;
        if (version == 1 || layer != 1 || freqs[freqIndex] == 0)
            return s;
        const bool mpeg1 = version == 3;
        const int kbps = mpeg1 ? rates1[rateIndex] : rates2[rateIndex];
        if (kbps == 0)
            return s;
        // Later versions halve or quarter the MPEG-1 rates, so freqIndex 0 gives 22050 Hz for
        // MPEG-2 and 11025 Hz for MPEG-2.5.
        const int freq = freqs[freqIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
        // MPEG-1 at 128 kbit/s and 44100 Hz: 144000*128/44100 truncates to 417 bytes, 418 with the
        // padding bit.
        const int length = (mpeg1 ? 144000 : 72000) * kbps / freq + padding;
        const int channels = mode == 3 ? 1 : 2;
        if (first) {
            // The tag sits after the 4-byte header and the side information, whose size depends on
            // version and channel count.
            const std::size_t side = mpeg1 ? (channels == 2 ? 32 : 17) : (channels == 2 ? 17 : 9);
            const std::size_t tag = pos + 4 + side;
            s.infoFrame = tag + 4 <= b.size() && (std::memcmp(&b[tag], "Info", 4) == 0 || std::memcmp(&b[tag], "Xing", 4) == 0);
            s.sampleRate = freq;
            s.samplesPerFrame = mpeg1 ? 1152 : 576;
            s.channels = channels;
        }
        if (!(first && s.infoFrame)) {
            ++s.audioFrames;
            s.bitRates.push_back(kbps);
        }
        first = false;
        pos += std::size_t(length);
    }
    s.ok = pos == b.size();
    return s;
}
