#pragma once
// The context menu of the selected entries: open (each file with the
// desktop's default application for its type), open with each application
// that the desktop's MIME associations list for all of them, then the file
// operations of vesk2 that the caller hands in. Programs are started
// through the caller's launcher with argument lists, never a shell.
#include "platform/DesktopApplications.h"

#include <QList>
#include <QMenu>
#include <QPoint>
#include <QStringList>

#include <functional>

// Starts program with args in folder; throws OsError when it cannot.
using ProgramLauncher = std::function<void(const QString& program, const QStringList& args, const QString& folder)>;

class TShellContextMenu : public QMenu {
    Q_OBJECT
public:
    TShellContextMenu(QWidget* owner, const QStringList& paths, const QList<QAction*>& fileActions,
                      const platform::XdgPaths& xdg, ProgramLauncher launch);

    QAction* ActionOpenDefault;
    QMenu* MenuOpenWith;
    // The applications offered under MenuOpenWith, in menu order.
    const QList<platform::DesktopApplication>& Applications() const { return apps_; }

    // Runs the chosen entry (null: nothing chosen); false for null. The
    // caller's file actions run themselves when triggered.
    bool Run(QAction* chosen);
    // Starts app on the paths (a terminal application inside the terminal).
    void OpenWith(const platform::DesktopApplication& app, const QStringList& files);
    // Each path with the default application of its type, or xdg-open.
    void OpenDefault();

private:
    QStringList paths_;
    platform::XdgPaths xdg_;
    ProgramLauncher launch_;
    QList<platform::DesktopApplication> apps_;
};

// Starts app on files through launch: one start per command line of its
// Exec line, a terminal application inside the terminal. The folder is the
// entry's Path key, else folder. Nothing starts when the Exec line does not
// parse; throws what launch throws.
void StartDesktopApplication(const platform::DesktopApplication& app, const QStringList& files,
                             const QString& folder, const ProgramLauncher& launch);

// The MIME type of path followed by its ancestors.
QStringList MimeTypesOf(const QString& path);
// The terminal that stands in when $TERMINAL names none.
inline constexpr char kDefaultTerminal[] = "x-terminal-emulator";
// $TERMINAL split into program and arguments (an argument list, no shell),
// else kDefaultTerminal. Every start of a terminal reads the variable here.
QStringList TerminalCommand();

// Shows the menu at pos and runs the chosen entry. True when an entry was
// chosen and started. Throws what the chosen entry throws.
bool ShowShellContextMenu(QWidget* owner, const QStringList& paths, const QPoint& pos,
                          const QList<QAction*>& fileActions, ProgramLauncher launch);
