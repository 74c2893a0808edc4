/*
 * Cuts a user-command text into commands at " & " and each command into words, with quoted words
 * whose doubled quotes stand for one quote. It also gives the folder part of a file path and tells
 * which commands take a parameter word.
 */
#include "mainwindow/UserCommand.h"

QString TakeUserCommand(QString& rest)
{
    static const QString kSep = QStringLiteral(" & ");
    const qsizetype at = rest.indexOf(kSep);
    QString command;
    // A separator at index 0 does not cut: " & x" stays whole as the command. For "A & B & C", at
    // is 1, so the command is "A" and rest becomes "B & C".
    if (at >= 1) {
        command = rest.left(at);
        rest = rest.mid(at + kSep.size());
    } else {
        command = rest;
        rest.clear();
    }
    return command;
}

namespace {
// Character 0 is trimmed at the ends but counts as part of a word inside the text, since only
// 1..32 separate words here.
bool IsSeparator(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }
} // namespace

QStringList SplitUserCommandWords(const QString& text)
{
    // Trim blanks and control characters at both ends.
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    const QString s = text.mid(b, e - b);

    QStringList words;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        while (i < n && IsSeparator(s[i]))
            ++i;
        if (i >= n)
            break;
        QString word;
        // A quote left open runs the word to the end of the text. An empty pair "" gives an empty
        // word. For `"a""b" c` the words are `a"b` and `c`.
        if (s[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (s[i] == QLatin1Char('"')) {
                    if (i + 1 < n && s[i + 1] == QLatin1Char('"')) {
                        word += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    // For `"a"b` the words are "a" and "b".
                    ++i; // closing quote; what follows starts the next word
                    break;
                }
                word += s[i++];
            }
        } else {
            while (i < n && !IsSeparator(s[i]))
                word += s[i++];
        }
        words << word;
    }
    return words;
}

QString FolderPartOf(const QString& file)
{
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    // For "C:/x/y.exe" this is "C:/x/"; for "y.exe" it is empty.
    return slash < 0 ? QString() : file.left(slash + 1);
}

bool IsUserCommandWithParameters(const QString& command)
{
    return command == QLatin1String("ShExec") || command == QLatin1String("ShExecAdmin");
}
