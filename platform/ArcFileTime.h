#pragma once
// The file time the archiver libraries hand out ("...GetWriteTimeEx"): a
// FILETIME (100 ns since 1601-01-01) in two halves. One type for the library
// and its caller, so that the call through the looked-up pointer has the
// export's own type.
#include <cstdint>

struct ArcFileTime {
    std::uint32_t dwLowDateTime;
    std::uint32_t dwHighDateTime;
};
