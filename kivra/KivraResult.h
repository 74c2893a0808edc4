#pragma once
// The result codes and buffer sizes of libkivra, shared by its exports and
// the header reader without either unit depending on the other.

// The library is built with hidden visibility; only these are exported.
#define KIVRA_API __attribute__((visibility("default")))

enum KivraResult : int {
    KivraOk = 0,             // both headers read: "MZ" and "PE\0\0"
    KivraNotMz = 1,          // the DOS header does not start with "MZ"
    KivraNotPe = 2,          // no "PE\0\0" at e_lfanew
    KivraBufferTooSmall = 3, // a caller buffer cannot hold its output; nothing written
    KivraFailure = 99,       // an unexpected internal failure
    KivraAborted = 255,      // abortEvent was found signalled
    KivraOsError = -1,       // open or read failed (missing file, folder, FIFO,
                             // e_lfanew at or past the end: ENODATA); see errno
};

constexpr int KivraDosHeaderSize = 64;  // IMAGE_DOS_HEADER
constexpr int KivraNtHeadersSize = 248; // IMAGE_NT_HEADERS32
constexpr int KivraMachineTextSize = 5; // always enough for the machine text
constexpr int KivraKindTextSize = 17;   // always enough for the kind text
constexpr int KivraReportSize = 1299;   // always enough for the report
