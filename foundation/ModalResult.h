#pragma once
// Modal results of the program's dialogs and questions. The numbers are the
// ones the callers store and compare (a copy treats 14 as "apply to all
// without asking"), so the logic layers use them too.

namespace mr {

inline constexpr int None = 0;
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
inline constexpr int YesToAll = 14;

} // namespace mr
