#include "kivra/PeHeaderReader.h"

#include "kivra/KivraResult.h"
#include "platform/Event.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivra {

namespace {

bool Aborted(const platform::Event* abortEvent)
{
    return abortEvent != nullptr && abortEvent->IsSet();
}

// Reads up to size bytes at offset; fewer only at the end of the file, whose
// missing bytes stay zero. A read that starts at or past the end fails, as an
// asynchronous read does on the original system.
bool ReadAt(int fd, unsigned char* buffer, size_t size, off_t offset)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buffer + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    if (done == 0) {
        errno = ENODATA;
        return false;
    }
    return true;
}

} // namespace

int ReadPeHeaders(const std::string& nativePath, unsigned char* dos, unsigned char* nt,
                  const platform::Event* abortEvent)
{
    const platform::RegularFileReader file(nativePath.c_str());
    if (!file.IsOpen()) return KivraOsError;
    const int fd = file.Fd();

    std::memset(dos, 0, KivraDosHeaderSize);
    std::memset(nt, 0, KivraNtHeadersSize);

    if (Aborted(abortEvent)) return KivraAborted;
    if (!ReadAt(fd, dos, KivraDosHeaderSize, 0)) return KivraOsError;
    if (ReadU16(dos, 0) != 0x5A4D) return KivraNotMz;

    if (Aborted(abortEvent)) return KivraAborted;
    const off_t ntOffset = static_cast<off_t>(ReadU32(dos, 60)); // e_lfanew as unsigned
    if (!ReadAt(fd, nt, KivraNtHeadersSize, ntOffset)) return KivraOsError;
    return ReadU32(nt, 0) == 0x4550 ? KivraOk : KivraNotPe;
}

} // namespace kivra
