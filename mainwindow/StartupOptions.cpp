#include "mainwindow/StartupOptions.h"

#include "platform/Exception.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

QString WithTrailingSlash(const QString& folder)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

StartupOptions ReadStartupOptions(const QStringList& args, const QString& programPath,
                                  const MacroExpander& expand, const QString& userName)
{
    static const QString kBaseDir = QStringLiteral("/basedir=");
    static const QString kCfg = QStringLiteral("/cfg=");
    static const QString kTempDir = QStringLiteral("/tempdir=");

    const QFileInfo program(programPath);
    const QString programName = program.completeBaseName();
    StartupOptions opt;
    opt.BaseFolder = WithTrailingSlash(program.absolutePath());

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
    }

    // The result is not checked: settings files that cannot be made simply do
    // not exist.
    QDir().mkpath(opt.BaseFolder);
    opt.BaseFolder = WithTrailingSlash(opt.BaseFolder);

    if (opt.SettingsBase.isEmpty()) {
        if (QFileInfo::exists(opt.BaseFolder + programName + QStringLiteral(".ini")))
            opt.SettingsBase = opt.BaseFolder + programName;
        else if (!userName.isEmpty())
            opt.SettingsBase = opt.BaseFolder + QStringLiteral("vesk2_") + userName;
        else
            opt.SettingsBase = program.absolutePath() + QLatin1Char('/') + programName;
    }
    return opt;
}
