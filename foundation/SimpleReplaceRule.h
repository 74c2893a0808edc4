#pragma once
// The rule of the bulk-rename pages' simple replace (local and FTP): the
// user's text and replacement as written, in a rule of mode
// ChgFNameReplaceLiteral. The replacing itself is RenameByRule's
// (foundation/FileNameRules.h: LiteralReplaceName), as the dialog's test
// and the workers apply it.
#include "foundation/ModifyAllParams.h"

#include <QString>

// The page's rule, as the dialog's test and the workers apply it.
ModifyAllParams SimpleReplaceRule(const QString& text, const QString& replacement, bool ignoreCase, int part);

// text with every Perl-syntax special character (. [ ] { } ( ) \ * + ? | ^ $)
// preceded by a backslash, so it matches only itself (LiteralReplaceName,
// and the archive listing's folder pattern).
QString EscapeRegexLiteral(const QString& text);
