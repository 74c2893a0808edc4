#pragma once
// The size text of a byte count: the number below 1024, else the largest
// power of 1024 with three decimals cut, not rounded ("1.500K", "15.999E").
#include <QString>
#include <cstdint>

namespace kelnor {

QString FormatFileSize(std::uint64_t bytes);

} // namespace kelnor
