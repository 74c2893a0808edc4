#pragma once
// The desktop's applications for a file type, as the freedesktop.org MIME
// association rules list them: mimeapps.list (default, added and removed
// associations) in the XDG configuration and data folders, then each
// applications folder's mimeinfo.cache. Applications are Desktop Entry
// files; their Exec line is expanded by the Desktop Entry rules into
// argument lists, never a shell command.
//
// Desktop files and lists are outside input: a line that does not parse is
// skipped, an Exec line that does not parse gives no command.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

struct DesktopApplication {
    QString Id;        // desktop-file ID, "org.example.App.desktop"
    QString FilePath;  // where the entry was found
    QString Name;      // Name[ja] when present, else Name
    QString Exec;      // with the value escapes resolved
    QString Icon;
    QString WorkingFolder; // the Path key
    bool Terminal = false;
};

// Folders searched, most important first.
struct XdgPaths {
    QString ConfigHome;
    QStringList ConfigDirs;
    QString DataHome;
    QStringList DataDirs;
    QStringList CurrentDesktops; // lower case, from XDG_CURRENT_DESKTOP
};
// From the environment, with the standard defaults of the XDG base folders.
XdgPaths CurrentXdgPaths();

// Reads one Desktop Entry file; nothing when it is no usable application
// (no [Desktop Entry], Type other than Application, Hidden, no Exec).
std::optional<DesktopApplication> ReadDesktopApplication(const QString& filePath, const QString& id);
// The same from the file's text.
std::optional<DesktopApplication> ParseDesktopApplication(const QByteArray& text, const QString& filePath,
                                                          const QString& id);

// What running a Desktop Entry file of the user's does. A file that is no
// Desktop Entry, or one of another type, is opened as any file is; an
// application or a link the program cannot run safely is refused with the
// reason, and never handed to the desktop's opener, which might run it.
struct DesktopRun {
    enum Kind { OpenFile, StartApplication, OpenUrl, Refused };
    Kind What = OpenFile;
    DesktopApplication App; // StartApplication: its Exec expands to a command
    QString Url;            // OpenUrl: never one that begins with "-"
    QString Reason;         // Refused: why, for the user
};
DesktopRun ParseDesktopRun(const QByteArray& text, const QString& filePath);
DesktopRun ReadDesktopRun(const QString& filePath);

// The applications for the first of mimeTypes that has any, else the next
// (a type followed by its ancestors), without duplicates, defaults first.
QList<DesktopApplication> ApplicationsForMimeTypes(const QStringList& mimeTypes, const XdgPaths& paths);

// The command lines for opening files with app: one list per program start
// (several when the Exec line takes a single file and several are given).
// Empty when the Exec line does not parse.
QList<QStringList> ExpandDesktopExec(const DesktopApplication& app, const QStringList& files);

} // namespace platform
