#pragma once
// Shows a text file modally, whole or up to a stop line: the history and
// release notes of the update windows and the history action, in the
// program's text viewer; tests install a recorder so that nothing blocks.
#include <QString>

#include <functional>

class QWidget;

// owner, file, caption, stop line (empty: the whole file; otherwise the
// lines before the first line that equals it).
using ShowTextFileFunction =
    std::function<void(QWidget* owner, const QString& file, const QString& caption, const QString& stopLine)>;

void ShowTextFile(QWidget* owner, const QString& file, const QString& caption, const QString& stopLine);
// Installs f (empty: the built-in window) and returns the previous one.
ShowTextFileFunction SetShowTextFile(ShowTextFileFunction f);
