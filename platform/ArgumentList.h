#pragma once
// Command lines that the user writes (user commands, editor and viewer
// parameters) become argument lists here, never a shell command. The one
// quoting rule, shared by the macro expansion that builds such texts:
// blanks separate arguments; a double quote opens or closes a quoted part;
// inside a quoted part "\"" stands for a quote and "\\" for a backslash
// (any other backslash is kept). Outside quotes a backslash is an ordinary
// character.
#include <QString>
#include <QStringList>

namespace platform {

QStringList SplitArguments(const QString& commandLine);
// text with its quotes and backslashes escaped, for use inside quotes.
QString EscapeForQuotes(const QString& text);
// text as one quoted argument: SplitArguments(QuoteArgument(x)) == {x}.
QString QuoteArgument(const QString& text);

// Starts program with args in dir (empty: the current folder) without
// waiting for it. Throws OsError when it cannot be started.
void StartDetached(const QString& program, const QStringList& args, const QString& dir);

} // namespace platform
