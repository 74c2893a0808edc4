/*
 * Builds the context menu for a set of paths from the desktop's MIME associations and starts
 * programs through the caller's launcher. The constructor computes apps_ once and fills the
 * open-with submenu in the same order, so Run can map a chosen action back to its application by
 * position. Entries do not start anything when triggered: ShowShellContextMenu runs the menu, then
 * passes the returned action to Run. Each start, whether default or open-with, goes through
 * StartDesktopApplication or xdg-open with an argument list.
 */
#include "dialogs/ShellContextMenu.h"

#include "platform/ArgumentList.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <memory>

QStringList MimeTypesOf(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QStringList types{type.name()};
    types += type.allAncestors();
    return types;
}

QStringList TerminalCommand()
{
    // An unset or empty variable splits into no arguments and falls back to the default terminal.
    const QStringList fromEnv = platform::SplitArguments(qEnvironmentVariable("TERMINAL"));
    if (!fromEnv.isEmpty())
        return fromEnv;
    return {QString::fromLatin1(kDefaultTerminal)};
}

TShellContextMenu::TShellContextMenu(QWidget* owner, const QStringList& paths, const QList<QAction*>& fileActions,
                                     const platform::XdgPaths& xdg, ProgramLauncher launch)
    : QMenu(owner), paths_(paths), xdg_(xdg), launch_(std::move(launch))
{
    setObjectName(QStringLiteral("ShellContextMenu"));
    // Applications that serve every entry, in the order of the first one's list.
    for (qsizetype i = 0; i < paths_.size(); ++i) {
        const QList<platform::DesktopApplication> list = platform::ApplicationsForMimeTypes(MimeTypesOf(paths_[i]), xdg_);
        if (i == 0) {
            apps_ = list;
            continue;
        }
        // Keeps only the applications also in this entry's list, matched by Id, in apps_'s order.
        // For example, [A,B,C] against [C,A] leaves [A,C].
        QList<platform::DesktopApplication> kept;
        for (const auto& app : apps_)
            for (const auto& other : list)
                if (other.Id == app.Id) {
                    kept << app;
                    break;
                }
        apps_ = kept;
    }
    // The pane's own "開く(&O)..." (enter a folder, run a file) follows below.
    ActionOpenDefault = addAction(QStringLiteral("既定のアプリケーションで開く(&A)"));
    ActionOpenDefault->setObjectName(QStringLiteral("ActionOpenDefault"));
    MenuOpenWith = addMenu(QStringLiteral("プログラムから開く(&H)"));
    MenuOpenWith->setObjectName(QStringLiteral("MenuOpenWith"));
    // The submenu is disabled when no application serves every path, for example paths of
    // unrelated types.
    MenuOpenWith->setEnabled(!apps_.isEmpty());
    for (const auto& app : apps_) {
        QAction* a = MenuOpenWith->addAction(QIcon::fromTheme(app.Icon), app.Name);
        a->setData(app.Id);
    }
    if (!fileActions.isEmpty()) {
        addSeparator();
        // A null entry in fileActions becomes a separator between the caller's actions.
        for (QAction* a : fileActions)
            if (a)
                addAction(a);
            else
                addSeparator();
    }
}

void StartDesktopApplication(const platform::DesktopApplication& app, const QStringList& files,
                             const QString& folder, const ProgramLauncher& launch)
{
    // The entry's own working folder wins, and the caller's folder is used only when the entry has
    // none.
    const QString where = app.WorkingFolder.isEmpty() ? folder : app.WorkingFolder;
    for (QStringList args : platform::ExpandDesktopExec(app, files)) {
        if (app.Terminal) {
            const QStringList terminal = TerminalCommand();
            // The terminal's own arguments come first, then -e, then the command line. For
            // example, TERMINAL="xterm -fa Mono" starts xterm with -fa Mono -e followed by the
            // application's words.
            args = terminal.mid(1) + QStringList{QStringLiteral("-e")} + args;
            launch(terminal.first(), args, where);
            continue;
        }
        // The first word of each expanded command line is the program and the rest are its
        // arguments.
        const QString program = args.takeFirst();
        launch(program, args, where);
    }
}

void TShellContextMenu::OpenWith(const platform::DesktopApplication& app, const QStringList& files)
{
    // The working folder defaults to the folder of the first file; with no files it is empty.
    StartDesktopApplication(app, files, files.isEmpty() ? QString() : QFileInfo(files.first()).absolutePath(),
                            launch_);
}

void TShellContextMenu::OpenDefault()
{
    // Unlike the open-with entries, each path is opened on its own with the first application
    // listed for its own type, and a type with none goes to xdg-open.
    for (const QString& path : paths_) {
        const auto list = platform::ApplicationsForMimeTypes(MimeTypesOf(path), xdg_);
        if (list.isEmpty())
            launch_(QStringLiteral("xdg-open"), {path}, QFileInfo(path).absolutePath());
        else
            OpenWith(list.first(), {path});
    }
}

bool TShellContextMenu::Run(QAction* chosen)
{
    if (!chosen)
        return false;
    if (chosen == ActionOpenDefault) {
        OpenDefault();
        return true;
    }
    // The submenu actions were added in apps_ order, so an action's index is its application's
    // index.
    const QList<QAction*> entries = MenuOpenWith->actions();
    const qsizetype index = entries.indexOf(chosen);
    if (index >= 0 && index < apps_.size()) {
        OpenWith(apps_[index], paths_);
        return true;
    }
    return true; // one of the caller's actions: it ran when it was triggered
}

bool ShowShellContextMenu(QWidget* owner, const QStringList& paths, const QPoint& pos,
                          const QList<QAction*>& fileActions, ProgramLauncher launch)
{
    // With no paths no menu is shown and nothing runs.
    if (paths.isEmpty())
        return false;
    TShellContextMenu menu(owner, paths, fileActions, platform::CurrentXdgPaths(), std::move(launch));
    // Our entries run after the menu has closed, so an error leaves here and
    // not through the menu's event loop.
    return menu.Run(menu.exec(pos));
}
