#pragma once
// "バージョン情報": the program's version strings and, line by line, what
// matters when a user reports a problem (settings files, temporary folder,
// editor and viewer, command line, system). About a second after it opens it
// appends the versions of the libraries beside the program, of the
// networking library and of the outside components the main window hands it
// (archiver libraries, picture plug-ins, the encoder).
#include "controls/DialogForm.h"

#include <QIcon>
#include <QStringList>

#include <functional>
#include <optional>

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
    // The outside components, asked when the second stage runs; a null one
    // is left out. Each reports what it could read: one library or plug-in
    // that fails costs only its own text, and a throw only that part.
    // The entries of the archiver libraries that the settings name and that
    // load (ArchiverEntry), in the fixed order of the list.
    std::function<QStringList()> ArchiverEntries;
    // The information texts of the loaded picture plug-ins that give one;
    // none (no "SPI" heading) when no plug-in is loaded.
    std::function<std::optional<QStringList>()> PicturePluginInfos;
    // The encoder's version text; none when it does not load or answer.
    // Asked only when the encoder is enabled.
    std::function<std::optional<QString>()> EncoderVersion;
};

// How an archiver library's sub-version is written after its version.
enum class SubVersionForm {
    None,   // no sub-version
    Letter, // a letter (1: a, 2: b ...) and two digits: 102 -> "a02"
    Dotted, // "." and three digits: 2 -> ".0.02"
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
    // One archiver library's entry, two lines: "NAME(path)" and
    // " Ver" + the version (242: "2.42") + the sub-version in its form. Only
    // the low 16 bits of the numbers count.
    static QString ArchiverEntry(const QString& dllName, const QString& path, int version, SubVersionForm form,
                                 int subVersion);

private:
    void Append(const QString& line);
    VersionWindowContext context_;
};
