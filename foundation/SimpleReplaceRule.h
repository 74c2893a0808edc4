#pragma once
// The simple replace of the bulk-rename pages (local and FTP): the last
// occurrence of a text in the chosen part of a name becomes another text.
// The user's text is taken literally, so every character that is special in
// a regular expression is escaped and the rule is a regular expression
// (regex is always true). The replacement is "$1" + replacement + "$2": a
// "$n" typed into the replacement stays a group reference, because the rename
// format has no escape for it.
#include <QString>

void SimpleReplaceRule(const QString& text, const QString& replacement, bool& regex, QString& pattern,
                       QString& format);

// text with every Perl-syntax special character (. [ ] { } ( ) \ * + ? | ^ $)
// preceded by a backslash, so it matches only itself.
QString EscapeRegexLiteral(const QString& text);
