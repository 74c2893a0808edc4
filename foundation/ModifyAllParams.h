#pragma once
// The name-change rule of a bulk modification, built from the bulk-modify
// dialogs (local and FTP) and copied into the workers. Fields the chosen mode
// does not use are ignored by the workers.
#include <QString>

// ModifyAllParams::Mode: how the name changes.
inline constexpr int ChgFNameZeroFill = 0;
inline constexpr int ChgFNameZeroSuppress = 1;
inline constexpr int ChgFNameReplace = 2;
// The simple replace: the last occurrence of Src, as written, becomes Dst, as
// written (SimpleReplaceRule.h). Regex is not read.
inline constexpr int ChgFNameReplaceLiteral = 3;

struct ModifyAllParams {
    int Mode = -1;        // one of the four above; other values change no name
    int NumericIdx = 1;   // zero fill and zero suppress: which number in the name, from 1
    int FillCnt = 0;      // zero fill: digits to fill to
    bool Regex = false;   // replace: Src is a regular expression, else a wildcard pattern
    QString Src;          // replace: pattern the chosen part must match as a whole (literal: the text)
    QString Dst;          // replace: new text, with $n, \U$n and \L$n group references (literal: as written)
    bool IgnoreCase = false;
    int Part = 0;         // 0 whole name, 1 name without extension, 2 extension with its period

    bool operator==(const ModifyAllParams&) const = default;
};
