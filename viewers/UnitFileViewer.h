#pragma once
// The text viewer: one file shown read-only in a modal window. With a stop
// line only the lines before the first line equal to it are shown (the
// newest section of a history file). Enter closes with 1, Escape and the
// close box with 2.
#include "controls/DialogForm.h"

class QPlainTextEdit;

class TFormFileViewer : public DialogForm {
    Q_OBJECT
public:
    explicit TFormFileViewer(QWidget* owner = nullptr);

    // Creates a viewer, loads the file, shows it modally and frees it.
    // Throws OsError when the file cannot be read (before any window shows).
    static int ShowFile(const QString& path, const QString& caption, const QString& stopLine);

    // Loads FileName into MemoEdit and shows the viewer modally. Throws
    // OsError when the file cannot be read.
    int LoadAndShow();
    // The loading half of LoadAndShow.
    void LoadFile();

    // The text shown for a file's bytes: decoded by its byte-order mark when
    // stopLine is empty; otherwise read as "ANSI" without looking for a mark
    // (one stays as a character of the first line) and cut before the first
    // line equal to stopLine (lines end at CR, LF or CR LF).
    static QString TextOf(const QByteArray& bytes, const QString& stopLine);

    QPlainTextEdit* MemoEdit;
    QString FileName;
    QString StopLine;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
