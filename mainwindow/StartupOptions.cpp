/*
 * Turns the command-line options and the program's location into a base folder, a settings base
 * and the temporary-folder values, creating folders as it goes.
 */
#include "mainwindow/StartupOptions.h"

#include "platform/Exception.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

QString WithTrailingSlash(const QString& folder)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString UserSettingsFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset or relative XDG_CONFIG_HOME falls back to ~/.config. With "/x/cfg", the result is
    // "/x/cfg/vesk2/".
    if (!config.startsWith(QLatin1Char('/')))
        config = QDir::homePath() + QStringLiteral("/.config");
    return WithTrailingSlash(config) + QStringLiteral("vesk2/");
}

namespace {

// Installed for all users, the program's folder cannot take the user's
// settings: they go to the user's own folder, unless a settings file beside
// the program is meant for everybody.
QString DefaultBaseFolder(const QFileInfo& program)
{
    const QString folder = WithTrailingSlash(program.absolutePath());
    // The program's folder is used when a <program>.ini is already there or this process can write
    // to the folder; otherwise the per-user folder is used.
    if (QFileInfo::exists(folder + program.completeBaseName() + QStringLiteral(".ini"))
        || ::access(QFile::encodeName(folder).constData(), W_OK) == 0)
        return folder;
    return UserSettingsFolder();
}

} // namespace

StartupOptions ReadStartupOptions(const QStringList& args, const QString& programPath,
                                  const MacroExpander& expand, const QString& userName)
{
    static const QString kBaseDir = QStringLiteral("/basedir=");
    static const QString kCfg = QStringLiteral("/cfg=");
    static const QString kTempDir = QStringLiteral("/tempdir=");
    static const QString kTempToken = QStringLiteral("/temptoken=");

    const QFileInfo program(programPath);
    const QString programName = program.completeBaseName();
    StartupOptions opt;
    const QString defaultFolder = DefaultBaseFolder(program);
    opt.BaseFolder = defaultFolder;

    // Arguments are read in order, and a later one of the same kind overrides an earlier one.
    // "/cfg=" uses the base folder as set so far: "/basedir=/d /cfg=x" gives "/d/vesk2_x", while
    // the reverse order uses the default folder.
    for (const QString& arg : args) {
        if (arg.startsWith(kBaseDir)) {
            const QString value = arg.mid(kBaseDir.size());
            opt.BaseFolder = expand ? expand(value) : value;
            if (opt.BaseFolder.isEmpty())
                throw OsError(ENOENT, kBaseDir);
        }
        if (arg.startsWith(kCfg))
            opt.SettingsBase = WithTrailingSlash(opt.BaseFolder) + QStringLiteral("vesk2_") + arg.mid(kCfg.size());
        if (arg.startsWith(kTempDir))
            opt.TempFolder = arg.mid(kTempDir.size());
        if (arg.startsWith(kTempToken))
            opt.TempToken = arg.mid(kTempToken.size());
    }

    // The result is not checked: settings files that cannot be made simply do
    // not exist.
    if (defaultFolder == UserSettingsFolder() && !QFileInfo(defaultFolder).isDir() && QDir().mkpath(defaultFolder))
        ::chmod(QFile::encodeName(defaultFolder).constData(), 0700);
    // The base folder is created whatever its source; a failure here is not reported.
    QDir().mkpath(opt.BaseFolder);
    opt.BaseFolder = WithTrailingSlash(opt.BaseFolder);

    // Without "/cfg=", a <program>.ini in the base folder names the base. Otherwise the logon name
    // gives "vesk2_<name>" in the base folder. Failing both, the program's name is used in the
    // default folder, not the chosen one.
    if (opt.SettingsBase.isEmpty()) {
        if (QFileInfo::exists(opt.BaseFolder + programName + QStringLiteral(".ini")))
            opt.SettingsBase = opt.BaseFolder + programName;
        else if (!userName.isEmpty())
            opt.SettingsBase = opt.BaseFolder + QStringLiteral("vesk2_") + userName;
        else
            opt.SettingsBase = defaultFolder + programName;
    }
    return opt;
}
