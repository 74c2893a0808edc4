/*
 * Turns the active pane's selection, or its cursor entry, into calls on the TCommand backend the
 * host returns for that pane or for the active and other pane together. Copy, move and shortcut
 * pair each selected source with the same name in the other pane's folder; delete, hash, search
 * and the like pass the selected paths alone. Optional dialogs gather criteria first, and a cancel
 * ends the action. Copy, move, delete and search clear the selection also when the backend throws.
 */
#include "mainwindow/FileOperationActions.h"

#include "commands/Command.h"
#include "filelist/FileListView.h"
#include "foundation/Config1.h"
#include "foundation/FileNameRules.h"
#include "foundation/ModalResult.h"
#include "mainwindow/ActionDialogs.h"
#include "mainwindow/PaneSelection.h"
#include "mainwindow/UnitFrameFileList.h"
#include "mainwindow/VeskAction.h"
#include "platform/MountPoints.h"
#include "platform/PathParts.h"

#include <algorithm>

using kelnor::TFileListView;

namespace {

// The plain copy and move ask at the first conflict.
constexpr int kAskAtFirstConflict = mr::Cancel;

// Read on every call, so a changed setting applies to the next operation.
bool ThreadSync() { return Config1()->GetThreadSync(); }

// Runs f, then clears the selection of view also when f throws.
template <class F>
void ThenClearSelection(TFileListView* view, F&& f)
{
    // The selection is cleared on both paths, and the exception is rethrown unchanged.
    try {
        f();
    } catch (...) {
        view->SelectAll(false);
        throw;
    }
    view->SelectAll(false);
}

// The name with its extension replaced by ".desktop": desktops take only
// such files as launchers.
QString ShortcutName(const QString& name)
{
    // For example "notes.txt" becomes "notes.desktop", from the stem that SplitFileNameExt yields.
    QString stem, ext;
    SplitFileNameExt(name, stem, ext);
    return stem + QStringLiteral(".desktop");
}

// Asks for the name (and, in the dialog, the inherit flag) of a folder to
// make in the pane, the way its traits say; false: nothing to make.
bool AskNewFolder(ActionDialogs& dialogs, const TFileListView& view, QString& name, bool& inherit)
{
    // The listing's traits pick the prompt: a name box seeded with "NewDirectory" and titled with
    // the inner folder, a dialog that also sets inherit, or none, which returns false.
    switch (view.Listing().NewFolder) {
    case kelnor::FolderPrompt::NameBox:
        name = QStringLiteral("NewDirectory");
        return dialogs.InputQuery(QStringLiteral("MakeDirectory(FTP)"), view.GetInnerFolder(), name);
    case kelnor::FolderPrompt::Dialog:
        name = QStringLiteral("新しいﾌｫﾙﾀﾞ");
        return dialogs.MakeDir(view.GetFolder(), name, inherit) == mr::Ok;
    case kelnor::FolderPrompt::None:
        break;
    }
    return false;
}

} // namespace

void TFileOperationActions::ActionCopyExecute(TVeskAction* sender) { CopyOrMove(sender, false); }

void TFileOperationActions::ActionMoveExecute(TVeskAction* sender) { CopyOrMove(sender, true); }

// Copy and move differ only in the operation, the dialog mode and the
// trailing "/" of folders where the traits ask for one.
void TFileOperationActions::CopyOrMove(TVeskAction* sender, bool move)
{
    TFrameFileList *active = nullptr, *other = nullptr;
    host_.GetActiveAndOtherFrame(active, other);
    // The backend is fetched before the empty check, so GetTwoPaneCommand runs even when the
    // action ends early.
    const std::shared_ptr<TCommand> cmd = host_.GetTwoPaneCommand(active, other);
    TFileListView* view = active->FileList;
    if (SelectionEmpty(active))
        return;
    QStringList sources, destinations;
    for (int i = 0; i < view->GetCount(); ++i) {
        if (!view->IsSelected(i))
            continue;
        QString source = view->GetFullPath(i);
        // Only a copy, and only where the listing marks folders, gives a folder source a trailing
        // "/": "/a/b" becomes "/a/b/"; moves keep the bare path.
        const bool markedFolder = view->Listing().CopyMarksFolders && view->IsDirectory(i);
        if (!move && markedFolder && !source.endsWith(u'/'))
            source += u'/';
        sources << source;
        // The destination keeps the source's name under the other pane's folder, so sources and
        // destinations stay index-aligned.
        destinations << other->FileList->MakeFullPath(view->GetFileName(i));
    }
    ThenClearSelection(view, [&] {
        // Plain and detailed are told apart by comparing sender with the registered actions; any
        // other sender matches neither, runs nothing, and still clears the selection.
        const bool plain = sender == host_.Action(move ? "ActionMove" : "ActionCopy");
        const bool detailed = sender == host_.Action(move ? "ActionMovePreOption" : "ActionCopyPreOption");
        if (plain) {
            if (move)
                cmd->Move(ThreadSync(), sources, destinations, nullptr, nullptr, kAskAtFirstConflict);
            else
                cmd->Copy(ThreadSync(), sources, destinations, nullptr, nullptr, kAskAtFirstConflict);
        } else if (detailed) {
            PreOptionRequest r;
            r.Mode = move ? PreOptionRequest::ModeMove : PreOptionRequest::ModeCopy;
            r.Criteria = DefaultOperationCriteria;
            // The dialog fills r's criteria and per-mode options; any result but Cancel goes into
            // the slot the plain call fills with kAskAtFirstConflict.
            const int result = host_.Dialogs().PreOption(r);
            if (result == mr::Cancel)
                return;
            if (move)
                cmd->Move(ThreadSync(), sources, destinations, &r.Criteria, &r.Move, result);
            else
                cmd->Copy(ThreadSync(), sources, destinations, &r.Criteria, &r.Copy, result);
            // Only the detailed path calls UpdateStateFile, after the command returns.
            host_.UpdateStateFile();
        }
    });
}

void TFileOperationActions::ActionDeleteExecute(TVeskAction* sender)
{
    TFrameFileList* frame = host_.GetActiveFrame();
    const std::shared_ptr<TCommand> cmd = host_.GetPaneCommand(frame);
    TFileListView* view = frame->FileList;
    QStringList paths;
    if (AppendSelectedPaths(host_, frame, paths, false) == 0)
        return;
    ThenClearSelection(view, [&] {
        const bool detailed = sender == host_.Action("ActionDeletePreOption");
        // A sender that is neither delete action returns before any dialog, but the selection is
        // still cleared.
        if (!detailed && sender != host_.Action("ActionDelete"))
            return;
        PreOptionRequest r;
        r.Mode = detailed ? PreOptionRequest::ModeDeleteDetailed : PreOptionRequest::ModeDelete;
        // The dialog starts on plain deletion; if it switches DeleteIndex to the recycle bin, the
        // other backend call below is taken.
        r.DeleteIndex = PreOptionRequest::DeleteFiles;
        r.Criteria = DefaultOperationCriteria;
        const int result = host_.Dialogs().PreOption(r);
        if (result == mr::Cancel)
            return;
        // The plain action passes no criteria or options, so only the detailed dialog's filters
        // reach the backend.
        const FindCriteria* criteria = detailed ? &r.Criteria : nullptr;
        const DeleteOptions* options = detailed ? &r.Delete : nullptr;
        if (r.DeleteIndex == PreOptionRequest::DeleteToRecycleBin)
            cmd->DeleteToRecycleBin(ThreadSync(), paths, criteria, options, result);
        else
            cmd->Delete(ThreadSync(), paths, criteria, options, result);
        if (detailed)
            host_.UpdateStateFile();
    });
}

void TFileOperationActions::ActionMakeDirExecute()
{
    TFrameFileList* frame = host_.GetActiveFrame();
    const std::shared_ptr<TCommand> cmd = host_.GetPaneCommand(frame);
    TFileListView* view = frame->FileList;
    QString name;
    bool inherit = false;
    // Nothing is made when the pane has no prompt or the user cancels.
    if (!AskNewFolder(host_.Dialogs(), *view, name, inherit))
        return;
    const QString path = view->MakeFullPath(name);
    // SetPathInRoot gets the new path only when MakeDir reports success.
    if (cmd->MakeDir(path, inherit))
        view->SetPathInRoot(path);
}

void TFileOperationActions::ActionMakeFileExecute()
{
    TFrameFileList* frame = host_.GetActiveFrame();
    const std::shared_ptr<TCommand> cmd = host_.GetPaneCommand(frame);
    TFileListView* view = frame->FileList;
    QString name = QStringLiteral("新しいﾌｧｲﾙ.txt");
    if (!host_.Dialogs().InputQuery(QStringLiteral("MakeNewFile"), view->GetInnerFolder(), name))
        return;
    const QString path = view->MakeFullPath(name);
    if (!cmd->MakeFile(path))
        return;
    // Cursor and row are saved before the refresh rebuilds the list, so the new file is found by
    // name near the old place; -1 is clamped to 0 before the unsigned cast.
    const int cursor = view->Cursor();
    const int row = view->GetCursorRow();
    if (TVeskAction* update = host_.Action("ActionUpdate"))
        update->Execute();
    view->SetCursorByName(platform::LastPart(path), unsigned(std::max(cursor, 0)),
                          unsigned(std::max(row, 0)));
}

void TFileOperationActions::ActionMakeShortCutExecute()
{
    TFrameFileList *active = nullptr, *other = nullptr;
    host_.GetActiveAndOtherFrame(active, other);
    const std::shared_ptr<TCommand> cmd = host_.GetTwoPaneCommand(active, other);
    TFileListView* view = active->FileList;
    if (SelectionEmpty(active))
        return;
    QStringList targets, links;
    for (int i = 0; i < view->GetCount(); ++i) {
        if (!view->IsSelected(i))
            continue;
        targets << view->GetFullPath(i);
        // Each link lands in the other pane as the source's stem plus ".desktop".
        links << other->FileList->MakeFullPath(ShortcutName(view->GetFileName(i)));
    }
    cmd->MakeShortCut(targets, links, QStringList());
    // Cleared only after MakeShortCut returns; a throw leaves the selection as it was.
    view->SelectAll(false);
}

void TFileOperationActions::ActionModifyExecute()
{
    TFrameFileList* frame = host_.GetActiveFrame();
    TFileListView* view = frame->FileList;
    // No entry under the cursor, as on an empty list, means nothing to modify.
    if (view->Cursor() < 0 || view->Cursor() >= view->GetCount())
        return;
    kelnor::FileData entry = view->GetFileData(view->Cursor());
    // The ".." row leads up: it is no entry of the folder, on any pane kind.
    if (entry.IsUpEntry())
        return;
    const std::shared_ptr<TCommand> cmd = host_.GetPaneCommand(frame);
    cmd->Modify(view->GetInnerFolder(), &entry);
}

// Shared body of the actions that take only the thread flag and the selected paths; operation is a
// TCommand member pointer such as &TCommand::Hash, and the selection is cleared only when it
// returns.
void TFileOperationActions::RunOnSelectedPaths(bool (TCommand::*operation)(bool, const QStringList&))
{
    TFrameFileList* frame = host_.GetActiveFrame();
    const std::shared_ptr<TCommand> cmd = host_.GetPaneCommand(frame);
    QStringList paths;
    if (AppendSelectedPaths(host_, frame, paths, false) == 0)
        return;
    ((*cmd).*operation)(ThreadSync(), paths);
    frame->FileList->SelectAll(false);
}

void TFileOperationActions::ActionModifyAllExecute() { RunOnSelectedPaths(&TCommand::ModifyAll); }

void TFileOperationActions::ActionCalcDirExecute() { RunOnSelectedPaths(&TCommand::CalcDir); }

void TFileOperationActions::ActionHashExecute() { RunOnSelectedPaths(&TCommand::Hash); }

void TFileOperationActions::ActionSearchFileExecute()
{
    TFrameFileList* frame = host_.GetActiveFrame();
    const std::shared_ptr<TCommand> cmd = host_.GetPaneCommand(frame);
    TFileListView* view = frame->FileList;
    // An empty selection means the whole folder: everything is selected first, then gathered like
    // any selection.
    if (SelectionEmpty(frame))
        view->SelectAll(true);
    QStringList paths;
    if (AppendSelectedPaths(host_, frame, paths, false) == 0)
        return;
    ThenClearSelection(view, [&] {
        FindRequest r;
        r.Mode = FindRequest::ModeSearch;
        r.Criteria = DefaultSearchCriteria;
        r.FilePatternText = QStringLiteral("SearchFileName.txt");
        // Anything but Ok, not only Cancel, ends the search.
        if (host_.Dialogs().Find(r) != mr::Ok)
            return;
        cmd->Search(ThreadSync(), paths, &r.Criteria);
        host_.UpdateStateFile();
    });
}

void TFileOperationActions::ActionRenameVolumeLabelExecute()
{
    TFrameFileList* frame = host_.GetActiveFrame();
    const std::shared_ptr<TCommand> cmd = host_.GetPaneCommand(frame);
    // The label belongs to the mount point holding the pane's folder.
    cmd->RenameVolumeLabel(platform::MountPointOf(frame->FileList->GetFolder()));
}

void TFileOperationActions::Connect()
{
    // Each plain action shares its handler with its PreOption twin; the handler tells them apart
    // by sender.
    host_.Handle("ActionCopy", [this](TVeskAction* a) { ActionCopyExecute(a); });
    host_.Handle("ActionCopyPreOption", [this](TVeskAction* a) { ActionCopyExecute(a); });
    host_.Handle("ActionMove", [this](TVeskAction* a) { ActionMoveExecute(a); });
    host_.Handle("ActionMovePreOption", [this](TVeskAction* a) { ActionMoveExecute(a); });
    host_.Handle("ActionDelete", [this](TVeskAction* a) { ActionDeleteExecute(a); });
    host_.Handle("ActionDeletePreOption", [this](TVeskAction* a) { ActionDeleteExecute(a); });
    host_.Handle("ActionMakeDir", [this](TVeskAction*) { ActionMakeDirExecute(); });
    host_.Handle("ActionMakeFile", [this](TVeskAction*) { ActionMakeFileExecute(); });
    host_.Handle("ActionMakeShortCut", [this](TVeskAction*) { ActionMakeShortCutExecute(); });
    host_.Handle("ActionModify", [this](TVeskAction*) { ActionModifyExecute(); });
    host_.Handle("ActionModifyAll", [this](TVeskAction*) { ActionModifyAllExecute(); });
    host_.Handle("ActionCalcDir", [this](TVeskAction*) { ActionCalcDirExecute(); });
    host_.Handle("ActionHash", [this](TVeskAction*) { ActionHashExecute(); });
    host_.Handle("ActionSearchFile", [this](TVeskAction*) { ActionSearchFileExecute(); });
    host_.Handle("ActionRenameVolumeLabel", [this](TVeskAction*) { ActionRenameVolumeLabelExecute(); });
}
