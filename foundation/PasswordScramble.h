#pragma once
// The stored form of FTP site passwords: not encryption, only enough that a
// password is not readable at a glance in the settings file. Both the main
// program's reader and the settings library's writer use these two.
//
// Stored text: printable ASCII in pairs, 2 * (1 + n) characters for a
// password of n UTF-8 bytes; the first pair is a per-call key byte, every
// further pair one password byte XORed with it.
#include <QString>

// The empty password gives the empty text.
QString ScramblePassword(const QString& password);
// A text that is shorter than two characters, of odd length or holds
// characters no scrambler writes gives the empty password.
QString UnscramblePassword(const QString& stored);
