#pragma once
// Building, climbing and opening paths. Local paths use "/", and so do FTP
// paths; CombinePath takes the separator so both go through one rule.
#include <QString>

// Joins base and name with one separator and resolves ".." segments.
// A name that begins with the separator is returned unchanged; an empty name
// gives base with exactly one trailing separator. Never fails.
QString CombinePath(const QString& base, const QString& name, QChar separator = u'/');

// True when a name that came from outside (an archive entry, an FTP listing,
// typed text) may become one entry of a local folder: not empty, not "." or
// "..", no "/" and no NUL. Every caller that builds a local path from such a
// name asks this first; a path so built stays inside its folder.
bool IsPlainName(QStringView name);
// One form of a "/" folder path, to compare folders by: ".." resolved,
// doubled and trailing "/" gone.
QString FolderKey(const QString& path);
// True when every "/"-separated part of name is a plain name: a path below a
// folder that stays below it ("a/b", not "a//b", "a/./b", "a/../b" or "/a").
bool IsPlainPath(QStringView name);

// Special folders by their shell number (CSIDL). Throws OsError (ENOENT)
// for a number this platform has no folder for.
enum : int {
    CSIDL_PROGRAMS = 2,
    CSIDL_PERSONAL = 5,
    CSIDL_FAVORITES = 6,
    CSIDL_STARTUP = 7,
    CSIDL_STARTMENU = 11,
    CSIDL_DESKTOPDIRECTORY = 16,
    CSIDL_COMMON_STARTMENU = 22,
    CSIDL_COMMON_PROGRAMS = 23,
    CSIDL_COMMON_STARTUP = 24,
    CSIDL_COMMON_DESKTOPDIRECTORY = 25,
    CSIDL_APPDATA = 26,
    CSIDL_LOCAL_APPDATA = 28,
    CSIDL_COMMON_APPDATA = 35,
    CSIDL_SYSTEM = 37,
    CSIDL_PROGRAM_FILES = 38,
    CSIDL_PROGRAM_FILES_COMMON = 43,
    CSIDL_COMMON_DOCUMENTS = 46,
};
QString GetSpecialFolderPath(int csidl);

// Starts a program with its parameters (split by platform::SplitArguments,
// no shell), or opens a document or folder with its associated application
// (xdg-open). directory is the working folder (empty: none). Running as
// administrator is not part of this platform: it throws Exception
// "未サポートです". Throws OsError when the program cannot be started.
// Returns true.
bool RunProgram(const QString& file, const QString& parameters, const QString& directory,
                bool asAdministrator = false);
