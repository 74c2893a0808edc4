#pragma once
// The context menu of the active pane's selected entries (or its cursor
// entry): open, open with the desktop's applications for the type, then the
// pane's own pop-up actions (the file operations of vesk2). Local panes
// only; elsewhere the right mouse button shows the pop-up actions alone.
#include "dialogs/ShellContextMenu.h"
#include "mainwindow/ActionGroup.h"

#include <QPoint>

class TContextMenuActions : public TActionGroup {
public:
    using TActionGroup::TActionGroup;
    void Connect() override;

    // Throws "未サポートです" for an archive or FTP pane.
    void ActionContextMenuExecute();
    // What asked for a menu on a pane.
    enum class PopupCause { Mouse, Key };
    // A menu asked for on frame's list at pos (screen coordinates). The
    // right mouse button shows the pane's pop-up where the context menu is
    // not had; the Menu key is the context-menu action, refusal included.
    void PopupFor(TFrameFileList* frame, const QPoint& pos, PopupCause cause);

    // The menu itself; tests replace it so that no menu waits for a click.
    std::function<bool(QWidget* owner, const QStringList& paths, const QPoint& pos,
                       const QList<QAction*>& fileActions, ProgramLauncher launch)>
        ShowMenu = ShowShellContextMenu;
    // The plain pop-up of the pane's actions; replaced by tests likewise.
    std::function<void(const QList<QAction*>& actions, const QPoint& pos)> ShowPopup;
};
