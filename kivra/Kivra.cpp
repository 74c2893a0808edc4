/*
 * Implements the three C exports on top of the header reader and the report texts. Each export
 * reads both headers through ReadHeaders, which checks the path and converts it to a native name,
 * and then derives its outputs from the raw bytes. Caller buffers are checked for size before
 * anything is written into them. Every export catches any exception and answers KivraFailure, so
 * none crosses the C boundary.
 */
#include "kivra/Kivra.h"

#include "kivra/PeHeaderReader.h"
#include "kivra/PeReport.h"
#include "platform/NativeNameUtf16.h"

#include <cerrno>
#include <string>

namespace {

// Copies an ASCII text and its terminator when both fit in size characters.
bool CopyText(const std::string& text, char16_t* out, int size)
{
    // The terminator needs one more character: "x64" needs size 4, so with size 3 this fails and
    // writes nothing.
    if (size < 0 || static_cast<size_t>(size) < text.size() + 1) return false;
    // Each byte goes through unsigned char, so it becomes a value 0..255 rather than a
    // sign-extended one.
    for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<unsigned char>(text[i]);
    out[text.size()] = u'\0';
    return true;
}

bool Fits(const std::string& text, const char16_t* out, int size)
{
    // A null output is skipped later, so it always fits. Otherwise the rule is the same as
    // CopyText's, checked before any write.
    return out == nullptr || (size > 0 && static_cast<size_t>(size) > text.size());
}

int ReadHeaders(const char16_t* path, unsigned char* dos, unsigned char* nt,
                const platform::Event* abortEvent)
{
    // A null path is reported as an OS error with EINVAL, the same form ReadPeHeaders uses for its
    // own failures, so callers read errno one way.
    if (path == nullptr) {
        errno = EINVAL;
        return KivraOsError;
    }
    return kivra::ReadPeHeaders(platform::NativeNameFromUtf16(path), dos, nt, abortEvent);
}

} // namespace

// No exception may leave the library: each export turns one into KivraFailure.

extern "C" int KivraGetPEFileHeader(const char16_t* path, void* dosHeader, int dosHeaderSize,
                                    void* ntHeaders, int ntHeadersSize,
                                    platform::Event* abortEvent)
{
    // Sizes are checked before the file is opened, so a small buffer gives KivraBufferTooSmall
    // even for a missing file. Larger buffers are accepted, and only their first 64 and 248 bytes
    // are filled.
    if (dosHeader == nullptr || ntHeaders == nullptr || dosHeaderSize < KivraDosHeaderSize
        || ntHeadersSize < KivraNtHeadersSize)
        return KivraBufferTooSmall;
    try {
        return ReadHeaders(path, static_cast<unsigned char*>(dosHeader),
                           static_cast<unsigned char*>(ntHeaders), abortEvent);
    } catch (...) {
        return KivraFailure;
    }
}

extern "C" int KivraGetPEFileInfo(const char16_t* path, std::uint16_t* machine,
                                  char16_t* machineText, int machineTextSize,
                                  std::uint16_t* characteristics, char16_t* kindText,
                                  int kindTextSize, platform::Event* abortEvent)
{
    try {
        // The headers go to local arrays first, so the caller's outputs are touched only after the
        // read succeeded.
        unsigned char dos[KivraDosHeaderSize];
        unsigned char nt[KivraNtHeadersSize];
        const int result = ReadHeaders(path, dos, nt, abortEvent);
        if (result != KivraOk) return result;

        // Offsets 4 and 22 of the NT headers are the machine and characteristics fields, the same
        // offsets PeReport names kMachine and kCharacteristics.
        const std::uint16_t machineValue = kivra::ReadU16(nt, 4);
        const std::uint16_t characteristicsValue = kivra::ReadU16(nt, 22);
        const std::string machineString = kivra::PeMachineText(machineValue);
        const std::string kindString = kivra::PeKindText(characteristicsValue);
        // All or nothing: a caller never sees half of its outputs filled.
        if (!Fits(machineString, machineText, machineTextSize)
            || !Fits(kindString, kindText, kindTextSize))
            return KivraBufferTooSmall;

        if (machine) *machine = machineValue;
        // The CopyText result can be ignored here because Fits has already shown that both texts
        // fit.
        if (machineText) CopyText(machineString, machineText, machineTextSize);
        if (characteristics) *characteristics = characteristicsValue;
        if (kindText) CopyText(kindString, kindText, kindTextSize);
        return KivraOk;
    } catch (...) {
        return KivraFailure;
    }
}

extern "C" int KivraPEFileToString(const char16_t* path, char16_t* text, int textSize,
                                   platform::Event* abortEvent)
{
    try {
        unsigned char dos[KivraDosHeaderSize];
        unsigned char nt[KivraNtHeadersSize];
        const int result = ReadHeaders(path, dos, nt, abortEvent);
        if (result != KivraOk) return result;
        // A null text buffer is refused only after the read, so a bad path or a non-PE file still
        // reports its own result first.
        if (text == nullptr) return KivraBufferTooSmall;
        return CopyText(kivra::PeReport(dos, nt), text, textSize) ? KivraOk : KivraBufferTooSmall;
    } catch (...) {
        return KivraFailure;
    }
}
