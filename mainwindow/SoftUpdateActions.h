#pragma once
// The actions that look after the program itself: the update checks, the
// settings migration at start-up, the history and version windows, the
// launch shortcuts on the desktop and the executable-header check of the
// file under the cursor.
#include "mainwindow/ActionGroup.h"

#include <functional>

class TAppServices;
class TVeskAction;

class TSoftUpdateActions : public TActionGroup {
public:
    // programPath: the running program; keepTempFolder: makes the window
    // leave its temporary folder at exit; queueCount: threads in the queue.
    TSoftUpdateActions(IPaneHost& host, TAppServices& services, QString programPath,
                       std::function<void()> keepTempFolder, std::function<int()> queueCount);
    void Connect() override;

    void ActionUpdateCaldixExecute();
    void ActionUpdateArchiverDllExecute();
    void ActionUpdateVeskExecute();
    void ActionUpdateConfigExecute();
    void ActionHistoryExecute();
    void ActionVersionExecute();
    void ActionMakeBootShortcutExecute(TVeskAction* sender);
    void ActionCheckFileExecute();

    // The desktop entry a boot-shortcut action writes and its argument.
    struct BootShortcut {
        QString LinkPath;
        QString Argument;
        QString Confirmation;
    };
    // False for an action that is no boot-shortcut action.
    bool BootShortcutFor(const QString& actionName, BootShortcut& out) const;

    // How the update window is run (job 0, 1 or 2); tests replace it.
    std::function<bool(int job)> RunUpdateWindow;

private:
    bool RunUpdateWindowDefault(int job);

    TAppServices& services_;
    QString programPath_;
    std::function<void()> keepTempFolder_;
    std::function<int()> queueCount_;
};
