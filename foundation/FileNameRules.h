#pragma once
// The rename rules of bulk modify and the wildcard-to-pattern conversion of
// the name filters. Stateless; safe on several threads at once.
//
// part selects what a rule works on: 0 the whole name, 1 the name without
// its extension, 2 the extension with its period (any other value: an empty
// text, nothing reassembled). A rule returns true with the new name in
// result, or false (result untouched) when it does not apply.
#include <QString>
#include <QStringView>

struct ModifyAllParams;

int ChgFileNameMaxNumericIndex();
// The most digits a zero fill may ask for: a name holds no more bytes (255)
// and every digit is one.
int ChgFileNameMaxFillDigits();

// The extension is from the last "." of the last element on, period
// included; empty when there is none or that "." begins the element (a
// hidden name: ".bashrc"). The stem is the rest.
void SplitFileNameExt(const QString& name, QString& stem, QString& ext);
// Where that extension starts in name (name's size when there is none).
qsizetype FileNameExtStart(QStringView name);

// Pads the numeric_idx-th run of digits (1..5) with leading zeros to digits
// characters. False when there is no such run or it is long enough already.
// Throws Exception for numeric_idx outside 1..5 or digits above
// ChgFileNameMaxFillDigits().
bool ChgFileNameZeroFill(const QString& name, int numeric_idx, int digits, int part, QString& result);
// Drops the leading zeros of the numeric_idx-th run ("000" becomes "0").
// Throws Exception for numeric_idx outside 1..5.
bool ChgFileNameZeroSuppress(const QString& name, int numeric_idx, int part, QString& result);

// The pattern must match the whole chosen part. replacement may hold $n,
// \U$n and \L$n (group n as is, upper-cased, lower-cased); nothing else is
// interpreted. Throws boost::regex_error for a bad pattern.
bool RegexReplaceName(const QString& name, const QString& pattern, const QString& replacement, bool ignoreCase,
                      int part, QString& result);
bool WildcardReplaceName(const QString& name, const QString& wildcard, const QString& replacement, bool ignoreCase,
                         int part, QString& result);
// The last occurrence of text in the chosen part becomes replacement, both
// taken as written: text is no pattern, and replacement holds no group
// reference or case change. ignoreCase folds as the patterns do. False when
// the part does not hold text.
bool LiteralReplaceName(const QString& name, const QString& text, const QString& replacement, bool ignoreCase,
                        int part, QString& result);

// The new name by the rule that rule.Mode names (ModifyAllParams.h), as the
// bulk-rename workers and the dialogs' tests apply it; false for a Mode that
// changes no name. Throws what that rule throws.
bool RenameByRule(const ModifyAllParams& rule, const QString& name, QString& result);

// "*" is any text; "?" is a literal question mark; "(" ")" "{" "}" pass
// through, so parentheses make groups a replacement can use; "|" separates
// alternatives. Example: "*.jpg|*.png" gives "^(.*\.jpg)|(.*\.png)$".
QString WildcardToRegex(const QString& wildcard);
