#pragma once
// The message of an exception, one text wherever it is shown: a message box,
// the operation log or a status line.
#include <QString>
#include <exception>

// The program's own Exception gives its message; any other exception's
// what() is read as UTF-8, the encoding of the system's and the libraries'
// messages here.
QString ExceptionText(const std::exception& e);
