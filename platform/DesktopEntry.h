#pragma once
// Shortcuts are freedesktop.org Desktop Entry files. A shortcut to a file or
// folder is "Type=Link" with a file: URL; one to a program or with
// arguments is "Type=Application" whose Exec line quotes the target and each argument by
// the Desktop Entry rules, so no text given here can add keys, field codes
// or arguments of its own.
#include <QString>
#include <QStringList>

namespace platform {

// One argument of an Exec line: kept bare when it holds no reserved
// character, else in double quotes with '"', '`', '$' and '\' escaped; every
// '%' doubled. (The value escaping of the file comes on top, see below.)
QString DesktopExecArgument(const QString& arg);
// A value of a key: '\' as "\\", line feed, carriage return and tab as
// "\n", "\r", "\t", a leading blank as "\s".
QString DesktopEntryValue(const QString& value);
// "file://" + the percent-encoded bytes of the path's native name.
QString DesktopFileUrl(const QString& path);

// The text of a shortcut to target named name. arguments empty: Type=Link;
// otherwise Type=Application with Exec target + arguments and Path
// workingDirectory.
QString DesktopEntryText(const QString& name, const QString& target, const QStringList& arguments,
                         const QString& workingDirectory);
// The same with the kind chosen by the caller: launcher true gives
// Type=Application (also with no arguments).
QString DesktopEntryText(const QString& name, const QString& target, const QStringList& arguments,
                         const QString& workingDirectory, bool launcher);

// What a shortcut does with an entry already at its path.
enum class ExistingShortcut {
    // A shortcut the user makes: whatever stands there, a symbolic link
    // included, is refused with EEXIST and left as it was (WriteNewTextFile).
    Refuse,
    // The program's own shortcut, made again: a file or a link at its name
    // is replaced whole, the link as a name, never written through
    // (ReplaceWithTextFile).
    Replace,
};

// Writes it to linkPath, whole before it takes the name. A shortcut to an
// executable file is a launcher even without arguments. Throws OsError.
void WriteDesktopEntry(const QString& linkPath, const QString& target, const QStringList& arguments,
                       const QString& workingDirectory, ExistingShortcut existing = ExistingShortcut::Refuse);

} // namespace platform
