#pragma once
// "バージョン情報": the program's version strings and, line by line, what
// matters when a user reports a problem (settings files, temporary folder,
// editor and viewer, command line, system). About a second after it opens it
// appends the versions of the libraries beside the program and of the
// networking library.
#include "controls/DialogForm.h"

#include <QIcon>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TConfig1;

struct VersionWindowContext {
    QString ProgramPath;      // whose version strings are shown
    QString SettingsBase;     // the path ".ini", ".in2" and ".key" are added to
    QString TempFolder;       // the main window's temporary folder
    QString CommandLine;      // as started, without the program path
    TConfig1* Config = nullptr;
    QIcon Icon;
};

class TFormVersion : public DialogForm {
    Q_OBJECT
public:
    explicit TFormVersion(const VersionWindowContext& context, QWidget* owner = nullptr);

    QLabel* Image1;
    QLabel* LabelProductName;
    QLabel* LabelProductVersion;
    QLabel* LabelFileDescription;
    QLabel* LabelComments;
    QLabel* LabelLegalCopyright;
    QPlainTextEdit* Memo1;
    QPushButton* Button1;
    QTimer* Timer1;

    // The second stage, once (the timer's handler).
    void Timer1Timer();

    // The line of one of our binaries in folder: "OriginalFilename
    // FileDescription VerFileVersion Copyright LegalCopyright"; the fields
    // are empty for a missing file; no line (empty) for a file whose
    // version cannot be read.
    static QString LibraryLine(const QString& folder, const QString& fileName);
    // The binaries the second stage lists, in order.
    static QStringList LibraryFiles();

private:
    void Append(const QString& line);
    VersionWindowContext context_;
};
