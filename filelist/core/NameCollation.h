#pragma once
// How the list's orders compare names: as the system's name collation does,
// ignoring case, approximated by weights per UTF-16 unit, a table made at
// build time (NameWeights.h); a locale collation per comparison would cost
// more than the listing. Thread-safe.
//
// A name is a row of elements: a character with the combining marks that
// follow it. Names compare on
//   1. the elements' base weights: symbols before digits before letters;
//      letters in code order (Latin first, kana with hiragana and katakana
//      alike), kanji in the order of the Japanese code table (by reading);
//      case, width (Ａ and a, ｱ and ア) and voicing (か and が) set aside;
//   2. then the marks (か before が, e before é);
//   3. then small kana, katakana and width or compatibility forms
//      (あ before ア before ｱ, a before ａ);
//   4. then upper case (a before A);
//   5. then the UTF-16 code units,
// so that two names compare equal only when they are the same text, and a
// sort gives one result whatever order it starts from.
#include <QStringView>

#include <string>

namespace kelnor {

// Negative when a goes first, 0 only when the texts are identical.
int CompareNames(QStringView a, QStringView b);
// Steps 1 to 3 alone: 0 also for texts that differ in case only. The
// extension order compares extension and stem this way before the names.
int CompareNamesIgnoringCase(QStringView a, QStringView b);
// Appends the base weights of text (step 1) as one unit per element: two
// texts' runs compare as step 1 compares the texts, so a sort can make them
// once per name and fall back to CompareNames where they are equal. No
// weight is 0.
void AppendNameWeights(std::u16string& out, QStringView text);
// Appends a run that compares as CompareNamesIgnoringCase compares the
// texts: the base weights, then, where the text has marks or forms, a 0 and
// the marks and forms (up to three units per element: for short texts,
// extensions).
void AppendNameWeightsIgnoringCase(std::u16string& out, QStringView text);

} // namespace kelnor
