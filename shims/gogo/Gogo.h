#pragma once
// libgogo.so: the MP3 encoder library that the pack command loads by name
// ("GOGO.DLL"). One encoding at a time per process, driven in this order:
// MPGE_initializeWork, MPGE_setConfigure (input, output, settings),
// MPGE_detectConfigure, MPGE_getConfigure(MG_COUNT_FRAME), MPGE_processFrame
// until it answers ME_EMPTYSTREAM, MPGE_closeCoder, MPGE_endCoder.
//
// Input: RIFF WAVE files with PCM samples of 8, 16 or 24 bits, mono or
// stereo, at a rate the MP3 formats have (8000 to 48000 Hz). Output: an MP3
// file with an info frame at its start. Every function answers 0 (ME_NOERR)
// or one of the codes below; none throws.
//
// The third argument of MPGE_setConfigure is pointer-sized: it carries the
// address of a path for the file modes. Paths are the program's native bytes.
// The output may also be given as an open descriptor (MC_OUTPUTFD), which
// the library writes through and never reopens by a name.
#include <cstdint>

#define GOGO_API __attribute__((visibility("default")))

enum GogoResult : int {
    ME_NOERR = 0,
    ME_EMPTYSTREAM = 1,
    ME_HALTED = 2,
    ME_INTERNALERROR = 10,
    ME_PARAMERROR = 11,
    ME_NOFPU = 12,
    ME_INFILE_NOFOUND = 13,
    ME_OUTFILE_NOFOUND = 14,
    ME_FREQERROR = 15,
    ME_BITRATEERROR = 16,
    ME_WAVETYPE_ERR = 17,
    ME_CANNOT_SEEK = 18,
    ME_BITRATE_ERR = 19,
    ME_BADMODEORLAYER = 20,
    ME_NOMEMORY = 21,
    ME_CANNOT_SET_SCOPE = 22,
    ME_CANNOT_CREATE_THREAD = 23,
    ME_WRITEERROR = 24,
};

enum GogoMode : std::uint32_t {
    MC_INPUTFILE = 1,
    MC_OUTPUTFILE = 2,
    MC_ENCODEMODE = 3,
    MC_BITRATE = 4,
    MC_INPFREQ = 5,
    MC_OUTFREQ = 6,
    MC_USEPSY = 8,
    MC_USELPF16 = 9,
    MC_USEMMX = 10,
    MC_USE3DNOW = 11,
    MC_USEKNI = 12,
    MC_USEE3DNOW = 13,
    MG_COUNT_FRAME = 15,
    MC_EMPHASIS = 17,
    MC_VBR = 18,
    MC_CPU = 19,
    MC_THREAD_PRIORITY = 24,
    // Ours: the output file as an open descriptor (value: a regular file open
    // for reading and writing, cut to nothing as the path mode does). It
    // stays the caller's and must stay open until MPGE_closeCoder; the
    // library writes through a copy of it.
    MC_OUTPUTFD = 0x1002,
};

// Size of the text buffer that MPGE_getVersion fills, terminator included;
// the text written is never longer.
constexpr int kGogoVersionTextSize = 260;

extern "C" {
GOGO_API int MPGE_initializeWork(void);
GOGO_API int MPGE_setConfigure(std::uint32_t mode, std::uint32_t value, std::uintptr_t value2);
GOGO_API int MPGE_detectConfigure(void);
// Only MG_COUNT_FRAME: the length of the input in output frames.
GOGO_API int MPGE_getConfigure(std::uint32_t mode, void* value);
GOGO_API int MPGE_processFrame(void);
GOGO_API int MPGE_closeCoder(void);
GOGO_API int MPGE_endCoder(void);
// text receives at most kGogoVersionTextSize bytes, terminator included.
GOGO_API int MPGE_getVersion(std::uint32_t* version, char* text);
}
