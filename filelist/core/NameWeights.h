#pragma once
// The weight table behind the name collation (NameCollation.h): per UTF-16
// unit a base weight (step 1) and tie weights (steps 2 to 4). It is made at
// build time by filelist/core/namegen, so that no listing waits for it.
#include <cstdint>

namespace kelnor {

// The base weight of a mark that joins the character before it, and of one
// that has none before it (at the start of a name).
constexpr std::uint16_t kJoins = 0;
constexpr std::uint16_t kLoneMark = 1;

// A unit's tie weights: the mark's weight in the high byte (step 2), the
// form bits (step 3) and upper case (step 4).
constexpr std::uint16_t kUpper = 1;
constexpr std::uint16_t kWidth = 2; // a width or compatibility form: ａ, ｱ, ①
constexpr std::uint16_t kKatakana = 4;
constexpr std::uint16_t kSmallKana = 8;
constexpr std::uint16_t kForms = kWidth | kKatakana | kSmallKana;
constexpr int kMarkShift = 8;

constexpr int kNameWeightUnits = 0x10000;

// The generated table (NameWeightsTable.cpp in the build folder).
extern const std::uint16_t kNameBaseWeights[kNameWeightUnits];
extern const std::uint16_t kNameTieWeights[kNameWeightUnits];

} // namespace kelnor
