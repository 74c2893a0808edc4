#pragma once
// kivra: reads the DOS header and the 32-bit NT headers of a Windows
// executable file. A standalone shared library (libkivra.so) with three
// C exports; no state, so any number of threads may call it at once.
//
// Paths are zero-terminated UTF-16 (native-name rule of platform/NativeName.h).
// Every caller buffer comes with its size and is never written past.
// abortEvent is the caller's platform::Event, or null; the library only looks
// at it (before each of the two reads) and never sets or resets it.
// On KivraOsError errno holds the system error of the failing step.
#include "kivra/KivraResult.h"

#include <cstdint>

namespace platform {
class Event;
}

extern "C" {

// Reads the DOS header (64 bytes at offset 0) and the NT headers (248 bytes at
// e_lfanew, read as unsigned 32 bits) into the caller's buffers. Once the file
// is open both buffers are zero-filled, so bytes a short file lacks read as 0.
// Results: KivraOk, KivraNotMz, KivraNotPe, KivraAborted, KivraOsError,
// KivraFailure; KivraBufferTooSmall when a size is below the header's size.
KIVRA_API int KivraGetPEFileHeader(const char16_t* path,
                                   void* dosHeader, int dosHeaderSize,
                                   void* ntHeaders, int ntHeadersSize,
                                   platform::Event* abortEvent);

// The file list's query: machine field and its text ("x64", "IA64", "x86" or
// "%04x"), characteristics field and the kind text ("DLL ", "EXE ", "32B ",
// "SYS " in that order). Any output may be null. Outputs are written only on
// KivraOk; a text buffer too small for its text gives KivraBufferTooSmall and
// no output is written.
KIVRA_API int KivraGetPEFileInfo(const char16_t* path,
                                 std::uint16_t* machine,
                                 char16_t* machineText, int machineTextSize,
                                 std::uint16_t* characteristics,
                                 char16_t* kindText, int kindTextSize,
                                 platform::Event* abortEvent);

// The header report, CR LF lines, zero-terminated, into text (textSize
// characters, KivraReportSize always suffice). The buffer is written only on
// KivraOk; on any other result it keeps what the caller put there.
KIVRA_API int KivraPEFileToString(const char16_t* path, char16_t* text, int textSize,
                                  platform::Event* abortEvent);

} // extern "C"
