// libFuzzer target: any bytes as a LIST and as an MLSD reply.
#include "ftp/FtpListing.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const bool mlsd : {false, true}) {
        const FtpListItems items = ftplisting::ParseListing(bytes, mlsd, QDate(2024, 1, 1));
        for (const FtpListItem& item : items) {
            if (!ftplisting::IsAcceptableName(item.FileName)) std::abort();
            if (item.Size < 0) std::abort();
        }
    }
    return 0;
}
