#pragma once
// User commands: a text of commands joined by " & ", each a first word naming
// a built-in command and its arguments. The text is cut into commands and
// words here; macros are expanded word by word by the caller after the split,
// so a macro's result is never split again. Every word is one value (a file,
// a path, a text) except the parameter word of ShExec and ShExecAdmin, the
// third, which becomes the started program's argument list.
#include <QString>
#include <QStringList>

// Cuts the first command off rest: the text before the first " & " when it
// starts at the second character or later, else all of rest. rest loses the
// command and the separator.
QString TakeUserCommand(QString& rest);

// Reads a trimmed command into words: runs of characters 1..32 separate
// words; a word that begins with a double quote runs to the next double quote
// that is not doubled ("" inside stands for one quote) and loses its quotes;
// a character right after a closing quote begins the next word.
QStringList SplitUserCommandWords(const QString& command);

// The folder part of a file path including its trailing "/" (empty when
// there is none): the working folder of a started program.
QString FolderPartOf(const QString& file);

// Whether command (a first word) takes a parameter word: ShExec, ShExecAdmin.
bool IsUserCommandWithParameters(const QString& command);
