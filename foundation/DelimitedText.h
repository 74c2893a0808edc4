#pragma once
// Lists kept as one text in a setting ("7-ZIP32.DLL,UNZIP32.DLL",
// ".exe;.bat"): items are separated by the delimiter or by blanks (any
// character up to U+0020); an item that holds either is put in double
// quotes, with a quote inside doubled.
#include <QChar>
#include <QString>
#include <QStringList>

QStringList SplitDelimitedText(const QString& text, QChar delimiter);
QString JoinDelimitedText(const QStringList& items, QChar delimiter);

inline QStringList SplitCommaText(const QString& text) { return SplitDelimitedText(text, u','); }
inline QString JoinCommaText(const QStringList& items) { return JoinDelimitedText(items, u','); }
