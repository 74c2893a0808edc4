#pragma once
// TShellProgramActions: the desktop's programs in place of the shell's: the
// file manager on the pane's folder (xdg-open FOLDER), the trash view
// (xdg-open trash:///, else the trash's files folder in the active pane) and
// a terminal in the pane's folder ($TERMINAL with its arguments, else
// x-terminal-emulator; TerminalCommand of dialogs/ShellContextMenu.h).
// A program that cannot be started is reported with the reason, never
// passed over in silence.
#include "mainwindow/ActionGroup.h"

#include <QStringList>
#include <functional>

class QObject;

// How the group starts programs; tests replace it.
struct ShellLauncher {
    using Failed = std::function<void(const QString& why)>;
    // Starts a program that keeps running (a terminal) in folder; empty when
    // it started, else why not, naming the program.
    std::function<QString(const QString& program, const QStringList& args, const QString& folder)> Start;
    // Starts a short-lived opener (xdg-open); failed runs, on the GUI thread,
    // with the reason when it cannot start or soon ends with an error. Not
    // after owner is gone.
    std::function<void(QObject* owner, const QString& program, const QStringList& args, const QString& folder,
                       Failed failed)>
        Open;
    // The full path of a program (a name looked up on the PATH, or a path);
    // empty when there is no such executable.
    std::function<QString(const QString& program)> Find;
};
ShellLauncher DefaultShellLauncher();

class TShellProgramActions : public TActionGroup {
public:
    // report shows and logs a failure found after a handler returned (the
    // opener's exit): what failed, then why, a line each.
    TShellProgramActions(IPaneHost& host, std::function<void(const QStringList&)> report,
                         ShellLauncher launcher = DefaultShellLauncher());
    void Connect() override;

    void ActionExplorerExecute();
    void ActionDustBoxExecute();
    void ActionCmdPromptExecute();

private:
    void ShowTrashFolder(const QString& why);

    std::function<void(const QStringList&)> report_;
    ShellLauncher launcher_;
};
