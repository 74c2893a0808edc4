#pragma once
// Computes the name collation's weight table (filelist/core/NameWeights.h)
// from the Unicode data of Qt and the CP932 code table of iconv: the
// generator runs it at build time; nothing in the program does.
#include <cstdint>

namespace kelnor {

// Fills base and ties, 0x10000 units each.
void BuildNameWeights(std::uint16_t* base, std::uint16_t* ties);

} // namespace kelnor
