#pragma once
// The simple replace of the bulk-rename pages (local and FTP): the last
// occurrence of a text in the chosen part of a name becomes another text.
// Both are taken as the user wrote them: the text is no pattern, and "$1",
// "\U" or "&" in the replacement are characters of the new name.
#include "foundation/ModifyAllParams.h"

#include <QString>

// The page's rule, as the dialog's test and the workers apply it.
ModifyAllParams SimpleReplaceRule(const QString& text, const QString& replacement, bool ignoreCase, int part);

// text with every Perl-syntax special character (. [ ] { } ( ) \ * + ? | ^ $)
// preceded by a backslash, so it matches only itself.
QString EscapeRegexLiteral(const QString& text);
