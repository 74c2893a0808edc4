#pragma once
// The message of an exception, one text wherever it is shown: a message box,
// the operation log or a status line.
#include <QString>
#include <QStringList>
#include <exception>

// The program's own Exception gives its message; any other exception's
// what() is read as UTF-8, the encoding of the system's and the libraries'
// messages here.
QString ExceptionText(const std::exception& e);
// The same as lines for a log: the lines of a message of the program's own
// (Exception::Lines), blank ones left out; any other message is one line,
// whatever it holds.
QStringList ExceptionLines(const std::exception& e);
