#pragma once
// The one routine that touches the file: reads the two headers with pread.
#include <cstdint>
#include <string>

namespace platform {
class Event;
}

namespace kivra {

// Little-endian fields of the raw header bytes.
inline std::uint16_t ReadU16(const unsigned char* p, int offset)
{
    return static_cast<std::uint16_t>(p[offset] | (p[offset + 1] << 8));
}
inline std::uint32_t ReadU32(const unsigned char* p, int offset)
{
    return static_cast<std::uint32_t>(p[offset]) | (static_cast<std::uint32_t>(p[offset + 1]) << 8)
        | (static_cast<std::uint32_t>(p[offset + 2]) << 16)
        | (static_cast<std::uint32_t>(p[offset + 3]) << 24);
}

// Reads 64 bytes at 0 into dos and 248 bytes at e_lfanew into nt (both
// zero-filled once the file is open) and returns a KivraResult. Only regular
// files are read; a folder gives -1/EISDIR, any other kind -1/EINVAL, a read
// that starts at or past the end of the file -1/ENODATA. errno of a -1 result
// survives the close. May throw std::bad_alloc.
int ReadPeHeaders(const std::string& nativePath, unsigned char* dos, unsigned char* nt,
                  const platform::Event* abortEvent);

} // namespace kivra
