/*
 * Shows the context menu of a local pane for its selected paths, or for the cursor entry when
 * nothing is selected, placed at the cursor row. The pane's own actions are appended, minus the
 * context-menu action itself. PopupFor sends a request either to that action or to a plain pop-up.
 */
#include "mainwindow/ContextMenuActions.h"

#include "filelist/FileListView.h"
#include "foundation/Messages.h"
#include "mainwindow/PaneSelection.h"
#include "mainwindow/UnitFrameFileList.h"
#include "mainwindow/VeskAction.h"
#include "platform/Exception.h"

#include <QMenu>

#include <cerrno>

namespace {

// The pane's pop-up actions without the context-menu action itself.
QList<QAction*> FileActions(TFrameFileList* frame)
{
    QList<QAction*> actions;
    for (QAction* a : frame->FileList->actions())
        if (a->objectName() != QLatin1String("ActionContextMenu"))
            actions << a;
    return actions;
}

} // namespace

void TContextMenuActions::ActionContextMenuExecute()
{
    TFrameFileList* frame = host_.GetActiveFrame();
    kelnor::TFileListView* view = frame->FileList;
    if (!view->Listing().OnDisk)
        throw Exception(msg::NotSupported);
    QStringList paths;
    // A cursor outside the rows, as on an empty list, shows no menu.
    if (AppendSelectedPaths(host_, frame, paths, false) == 0) {
        if (view->Cursor() < 0 || view->Cursor() >= view->GetCount())
            return;
        paths << view->GetFullPath(view->Cursor());
    }
    // At the lower left corner of the cursor row, wherever the mouse is.
    const QRect row = view->GetCursorRect();
    const QPoint pos = view->viewport()->mapToGlobal(QPoint(row.left(), row.bottom()));
    ShowMenu(host_.Window(), paths, pos, FileActions(frame),
             [this](const QString& program, const QStringList& args, const QString& folder) {
                 // A launch that does not start becomes an OsError with ENOENT naming the program.
                 if (!host_.StartOutsideProgram(program, args, folder))
                     throw OsError(ENOENT, program);
             });
}

void TContextMenuActions::PopupFor(TFrameFileList* frame, const QPoint& pos, PopupCause cause)
{
    // The Menu key and every local pane go through the action, so its refusal reaches the user;
    // only a mouse click on a non-local pane gets the plain pop-up.
    if (cause == PopupCause::Key || frame->FileList->Listing().OnDisk) {
        if (TVeskAction* a = host_.Action("ActionContextMenu"))
            a->Execute();
        return;
    }
    const QList<QAction*> actions = frame->FileList->actions();
    // A test hook, when set, replaces QMenu.
    if (ShowPopup) {
        ShowPopup(actions, pos);
        return;
    }
    QMenu::exec(actions, pos, nullptr, host_.Window());
}

void TContextMenuActions::Connect()
{
    host_.Handle("ActionContextMenu", [this](TVeskAction*) { ActionContextMenuExecute(); });
}
