#include "foundation/PathUtil.h"

#include "foundation/Messages.h"
#include "platform/ArgumentList.h"
#include "platform/Exception.h"
#include "platform/PathParts.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>

namespace {

// Two separators in a row after the first character, or a separator
// followed by "..": the texts the full rule of CombinePath changes.
bool NeedsCollapse(QStringView text, QChar separator)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != separator)
            continue;
        if (i >= 1 && i + 1 < n && text[i + 1] == separator)
            return true;
        if (i + 2 < n && text[i + 1] == u'.' && text[i + 2] == u'.')
            return true;
    }
    return false;
}

} // namespace

QString CombinePath(const QString& base, const QString& name, QChar separator)
{
    if (name.startsWith(separator))
        return name;
    const bool nameEmpty = name.isEmpty();

    // One allocation: the walkers join once per entry.
    const bool addSeparator = !base.isEmpty() && !base.endsWith(separator);
    QString joined;
    joined.reserve(base.size() + 1 + name.size());
    joined.append(base.constData(), base.size());
    if (addSeparator)
        joined.append(separator);
    joined.append(name.constData(), name.size());

    // Nothing to collapse or resolve (the walkers' case): the rule below
    // would copy the text unchanged.
    if (!nameEmpty && !name.endsWith(separator) && !NeedsCollapse(joined, separator))
        return joined;

    QString result;
    const qsizetype n = joined.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = joined.at(i);
        if (c == separator) {
            if (i == 0)
                result = separator;
            else if (!result.endsWith(separator))
                result += separator;
            else if (i == 1)
                result += separator; // the two leading separators of a network path
            continue;
        }
        if (c == u'.' && result.endsWith(separator)) {
            const QString three = joined.mid(i, 3);
            if (three == QStringLiteral("..") || three == QStringLiteral("..") + separator) {
                // Above a root reached on the way up: still the root.
                if (!(result.size() == 1 && i > 1)) {
                    result.chop(1);
                    while (!result.isEmpty() && !result.endsWith(separator))
                        result.chop(1);
                }
                ++i; // the second "."
            } else {
                result += c;
            }
            continue;
        }
        result += c;
    }
    if (result != QString(separator) && result.endsWith(separator) && !nameEmpty)
        result.chop(1);
    return result;
}

QString FolderKey(const QString& path)
{
    return platform::ParentPath(CombinePath(path, QStringLiteral("x"), u'/'));
}

bool IsPlainName(QStringView name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    return !name.contains(u'/') && !name.contains(QChar(u'\0'));
}

bool IsPlainPath(QStringView name)
{
    for (const QStringView part : name.tokenize(u'/'))
        if (!IsPlainName(part))
            return false;
    return true;
}

QString GetSpecialFolderPath(int csidl)
{
    // The shell's special folders on the XDG desktop:
    //   5  My Documents          XDG documents folder
    //   16 Desktop               XDG desktop folder
    //   26 Application Data      $XDG_CONFIG_HOME (~/.config)
    //   28 Local Application Data $XDG_DATA_HOME (~/.local/share)
    //   35 Common Application Data the first of $XDG_CONFIG_DIRS (/etc/xdg)
    //   46 Common Documents      ~/Public (the XDG public-share folder)
    //   2, 11 (Start) Menu, Programs   $XDG_DATA_HOME/applications
    //   7  Startup               $XDG_CONFIG_HOME/autostart
    //   22, 23 common Start Menu, Programs  the first of $XDG_DATA_DIRS + /applications
    //   24 common Startup        the first of $XDG_CONFIG_DIRS + /autostart
    //   37 System                /usr/bin
    //   38 Program Files         /opt
    //   43 Program Files\Common  /usr/lib
    // Favorites (6) and the common desktop (25) have no counterpart.
    auto firstOf = [](const char* variable, const QString& fallback) {
        const QString dirs = qEnvironmentVariable(variable);
        const QString first = dirs.section(u':', 0, 0);
        return first.isEmpty() ? fallback : first;
    };
    QString path;
    switch (csidl) {
    case CSIDL_PROGRAMS:
    case CSIDL_STARTMENU:
        path = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        break;
    case CSIDL_STARTUP: {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (!config.isEmpty())
            path = config + QStringLiteral("/autostart");
        break;
    }
    case CSIDL_COMMON_STARTMENU:
    case CSIDL_COMMON_PROGRAMS:
        path = firstOf("XDG_DATA_DIRS", QStringLiteral("/usr/share")) + QStringLiteral("/applications");
        break;
    case CSIDL_COMMON_STARTUP:
        path = firstOf("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")) + QStringLiteral("/autostart");
        break;
    case CSIDL_SYSTEM:
        path = QStringLiteral("/usr/bin");
        break;
    case CSIDL_PROGRAM_FILES:
        path = QStringLiteral("/opt");
        break;
    case CSIDL_PROGRAM_FILES_COMMON:
        path = QStringLiteral("/usr/lib");
        break;
    case CSIDL_PERSONAL:
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case CSIDL_DESKTOPDIRECTORY:
        path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        break;
    case CSIDL_APPDATA:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        break;
    case CSIDL_LOCAL_APPDATA:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        break;
    case CSIDL_COMMON_APPDATA:
        path = firstOf("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
        break;
    case CSIDL_COMMON_DOCUMENTS:
        path = QDir::homePath() + QStringLiteral("/Public");
        break;
    default:
        break;
    }
    if (path.isEmpty())
        throw OsError(ENOENT, QStringLiteral("CSIDL %1").arg(csidl));
    // A variable may end in "/" ("~/.config/"), and a folder joined to it
    // then holds "//": each folder has one form, as listed and compared.
    path.replace(QRegularExpression(QStringLiteral("//+")), QStringLiteral("/"));
    return platform::WithoutTrailingSlashes(path);
}

bool RunProgram(const QString& file, const QString& parameters, const QString& directory, bool asAdministrator)
{
    if (asAdministrator)
        throw Exception(msg::NotSupported);
    QString program = file;
    if (!file.contains(u'/')) {
        const QString found = QStandardPaths::findExecutable(file);
        if (!found.isEmpty())
            program = found;
    }
    const QFileInfo info(program);
    if (!info.exists())
        throw OsError(ENOENT, file);
    if (info.isFile() && info.isExecutable()) {
        platform::StartDetached(program, platform::SplitArguments(parameters), directory);
        return true;
    }
    // A document or folder: its associated application opens it.
    platform::StartDetached(QStringLiteral("xdg-open"), {info.absoluteFilePath()}, directory);
    return true;
}
