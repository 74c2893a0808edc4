#pragma once
// The main window's reading of its command line: "/basedir=", "/cfg=",
// "/tempdir=" and "/temptoken=", and the choice of the settings base (the three settings files
// are the base + ".ini", ".in2", ".key").
#include <QString>
#include <QStringList>

#include <functional>

struct StartupOptions {
    QString BaseFolder;    // with a trailing "/"
    QString SettingsBase;  // without extension
    QString TempFolder;    // the "/tempdir=" value, or empty
    QString TempToken;     // the "/temptoken=" value a restart hands on with its folder, or empty
};

using MacroExpander = std::function<QString(const QString&)>;

// args are the arguments after the program path. expand turns folder macros
// of "/basedir=" into a path (may be empty: the value is taken as it is).
// userName is the logon name (empty when it cannot be read). Without
// "/basedir=" the base folder is the program's, or UserSettingsFolder() (made
// 0700) when that cannot be written and holds no <program>.ini. Creates the base
// folder when it is missing. Throws OsError when "/basedir=" gives an empty
// folder.
StartupOptions ReadStartupOptions(const QStringList& args, const QString& programPath,
                                  const MacroExpander& expand, const QString& userName);

// Where the settings go when the program's folder cannot be written:
// $XDG_CONFIG_HOME/vesk2/ (~/.config/vesk2/ when unset), with a trailing "/".
QString UserSettingsFolder();

// The base folder with one trailing "/".
QString WithTrailingSlash(const QString& folder);
