// libFuzzer target: any text as the server part of an address. What is
// split off and joined again must split the same way.
#include "ftp/FtpAddress.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString host;
    int port = -1;
    SplitFtpHostPort(text, host, port);
    if (port < 0 || port > 65535) std::abort();
    if (port == 0 || port == 21 || host.contains(u']')) return 0;
    QString again;
    int againPort = -1;
    SplitFtpHostPort(JoinFtpHostPort(host, port), again, againPort);
    if (again != host || againPort != port) std::abort();
    return 0;
}
