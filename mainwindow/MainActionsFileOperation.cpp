// File-operation actions: the selection (or the cursor entry) of the active
// pane handed to the backend that serves the pane or the pane pair.
#include "mainwindow/UnitMain.h"

#include "commands/Command.h"
#include "filelist/FileListView.h"
#include "foundation/Config1.h"
#include "foundation/Config2.h"
#include "foundation/ModalResult.h"
#include "mainwindow/ActionDialogs.h"
#include "mainwindow/UnitFrameFileList.h"
#include "platform/MountPoints.h"

using kelnor::TFileListView;

namespace {

// Counts selected files and selected folders together, so a selection made only of folders is not
// treated as empty.
bool SelectionEmpty(const TFileListView* v) { return v->SelFileCount() + v->SelDirCount() == 0; }

// Reads the setting at each call, so every operation started from here uses the value current at
// that moment.
bool ThreadSync() { return Config1()->GetThreadSync(); }

// Runs f, then clears the selection of view also when f throws.
template <class F>
void ThenClearSelection(TFileListView* view, F&& f)
{
    // The selection is cleared on both paths. An early return inside f, such as a cancelled
    // dialog, also reaches the clear below; an exception clears first and is then rethrown
    // unchanged.
    try {
        f();
    } catch (...) {
        view->SelectAll(false);
        throw;
    }
    view->SelectAll(false);
}

// The name with its extension (from the last "." of the last element)
// replaced by ".lnk".
QString ShortcutName(const QString& name)
{
    // The dot counts only when it lies after the last "/" and is not the first character.
    // "a/b.txt" becomes "a/b.lnk", "a.d/file" becomes "a.d/file.lnk", and ".bashrc" becomes
    // ".bashrc.lnk".
    const int dot = name.lastIndexOf(u'.');
    const int sep = name.lastIndexOf(u'/');
    if (dot > sep && dot > 0)
        return name.left(dot) + QStringLiteral(".lnk");
    return name + QStringLiteral(".lnk");
}

} // namespace

void TFormMain::ActionCopyExecute(TVeskAction* sender) { CopyOrMove(sender, false); }

void TFormMain::ActionMoveExecute(TVeskAction* sender) { CopyOrMove(sender, true); }

// Copy and move differ only in the operation, the dialog mode and the
// trailing "/" of archive folders.
void TFormMain::CopyOrMove(TVeskAction* sender, bool move)
{
    // Both frames are filled in, and the command is taken for the pair, because sources come from
    // the active pane and destinations lie in the other.
    TFrameFileList *active = nullptr, *other = nullptr;
    GetActiveAndOtherFrame(active, other);
    TCommand* cmd = GetTwoPaneCommand(active, other);
    TFileListView* view = active->FileList;
    // Nothing is selected, so there is no dialog and no command; only the selection decides, not
    // the cursor entry.
    if (SelectionEmpty(view))
        return;
    QStringList sources, destinations;
    // sources and destinations are built in step, so index k of each list belongs to the same
    // entry. The destination is the other pane's folder joined with the entry's bare name.
    for (int i = 0; i < view->GetCount(); ++i) {
        if (!view->IsSelected(i))
            continue;
        QString source = view->GetFullPath(i);
        // Only a copy out of an archive pane marks folders with a trailing "/", so "sub" is sent
        // as "sub/". A move, or a copy from another kind of pane, sends the path unchanged.
        if (!move && view->PaneKind() == kelnor::pkArchive && view->IsDirectory(i) && !source.endsWith(u'/'))
            source += u'/';
        sources << source;
        destinations << other->FileList->MakeFullPath(view->GetFileName(i));
    }
    ThenClearSelection(view, [&] {
        // The sender picks the path. The plain actions run at once with no criteria or options and
        // a final argument of 2. The PreOption actions first show the dialog. Any other sender
        // runs nothing, but the selection is still cleared.
        const bool plain = sender == Action(move ? "ActionMove" : "ActionCopy");
        const bool detailed = sender == Action(move ? "ActionMovePreOption" : "ActionCopyPreOption");
        if (plain) {
            if (move)
                cmd->Move(ThreadSync(), sources, destinations, nullptr, nullptr, 2);
            else
                cmd->Copy(ThreadSync(), sources, destinations, nullptr, nullptr, 2);
        } else if (detailed) {
            PreOptionRequest r;
            // Mode 0 is copy and 1 is move.
            r.Mode = move ? 1 : 0;
            r.Criteria = DefaultOperationCriteria;
            // The dialog's result, when not Cancel, is passed on as the final argument of Copy or
            // Move, in place of the plain path's 2.
            const int result = MainDialogs().PreOption(r);
            if (result == mr::Cancel)
                return;
            if (move)
                cmd->Move(ThreadSync(), sources, destinations, &r.Criteria, &r.Move, result);
            else
                cmd->Copy(ThreadSync(), sources, destinations, &r.Criteria, &r.Copy, result);
            // Config2 is written only after the operation call has returned, and only when
            // SaveConfig2Flag is set.
            if (SaveConfig2Flag)
                Config2()->UpdateFile();
        }
    });
}

void TFormMain::ActionDeleteExecute(TVeskAction* sender)
{
    TFrameFileList* frame = GetActiveFrame();
    TCommand* cmd = GetPaneCommand(frame);
    TFileListView* view = frame->FileList;
    QStringList paths;
    // GetSelectedPaths returns how many paths it added; zero means there is nothing to delete.
    if (GetSelectedPaths(frame, paths, false) == 0)
        return;
    ThenClearSelection(view, [&] {
        // Unlike copy and move, both delete actions show the dialog: mode 2 for plain delete and
        // mode 3 for the detailed one. Any other sender does nothing.
        const bool detailed = sender == Action("ActionDeletePreOption");
        if (!detailed && sender != Action("ActionDelete"))
            return;
        PreOptionRequest r;
        r.Mode = detailed ? 3 : 2;
        // DeleteIndex is reset before the dialog. Only a value of 1 coming back selects the
        // recycle bin; any other value deletes outright.
        r.DeleteIndex = 0;
        r.Criteria = DefaultOperationCriteria;
        const int result = MainDialogs().PreOption(r);
        if (result == mr::Cancel)
            return;
        // The plain action passes null criteria and options even though its dialog was shown, so
        // only the detailed action filters.
        const FindCriteria* criteria = detailed ? &r.Criteria : nullptr;
        const DeleteOptions* options = detailed ? &r.Delete : nullptr;
        if (r.DeleteIndex == 1)
            cmd->DeleteToRecycleBin(ThreadSync(), paths, criteria, options, result);
        else
            cmd->Delete(ThreadSync(), paths, criteria, options, result);
        // Only the detailed action can change the saved criteria, so only it writes Config2.
        if (detailed && SaveConfig2Flag)
            Config2()->UpdateFile();
    });
}

void TFormMain::ActionMakeDirExecute()
{
    TFrameFileList* frame = GetActiveFrame();
    TCommand* cmd = GetPaneCommand(frame);
    TFileListView* view = frame->FileList;
    QString name;
    bool inherit = false;
    // Only remote and local panes can make a folder; every other pane kind returns before any
    // dialog. Only the local dialog can set inherit, so a remote folder is always made with
    // inherit false.
    if (view->PaneKind() == kelnor::pkRemote) {
        name = QStringLiteral("NewDirectory");
        if (!MainDialogs().InputQuery(QStringLiteral("MakeDirectory(FTP)"), view->GetInnerFolder(), name))
            return;
    } else if (view->PaneKind() == kelnor::pkLocal) {
        name = QStringLiteral("新しいﾌｫﾙﾀﾞ");
        if (MainDialogs().MakeDir(view->GetFolder(), name, inherit) != mr::Ok)
            return;
    } else {
        return;
    }
    // The name is joined to the pane's path. SetPathInRoot is called only when MakeDir reports
    // success.
    const QString path = view->MakeFullPath(name);
    if (cmd->MakeDir(path, inherit))
        view->SetPathInRoot(path);
}

void TFormMain::ActionMakeFileExecute()
{
    TFrameFileList* frame = GetActiveFrame();
    TCommand* cmd = GetPaneCommand(frame);
    TFileListView* view = frame->FileList;
    QString name = QStringLiteral("新しいﾌｧｲﾙ.txt");
    if (!MainDialogs().InputQuery(QStringLiteral("MakeNewFile"), view->GetInnerFolder(), name))
        return;
    const QString path = view->MakeFullPath(name);
    if (!cmd->MakeFile(path))
        return;
    // Cursor and row are read before the refresh rebuilds the list, so the cursor can be put back
    // on the new file.
    const int cursor = view->Cursor();
    const int row = view->GetCursorRow();
    Action("ActionUpdate")->Execute();
    // The name is the text after the last "/". With no "/", lastIndexOf gives -1 and mid(0) keeps
    // the whole path. A negative cursor or row becomes 0 before the unsigned cast, so -1 cannot
    // wrap to a huge value.
    view->SetCursorByName(path.mid(path.lastIndexOf(u'/') + 1), unsigned(std::max(cursor, 0)),
                          unsigned(std::max(row, 0)));
}

void TFormMain::ActionMakeShortCutExecute()
{
    TFrameFileList *active = nullptr, *other = nullptr;
    GetActiveAndOtherFrame(active, other);
    TCommand* cmd = GetTwoPaneCommand(active, other);
    TFileListView* view = active->FileList;
    if (SelectionEmpty(view))
        return;
    // targets and links are built in step. Each link is named in the other pane's folder with the
    // extension swapped by ShortcutName.
    QStringList targets, links;
    for (int i = 0; i < view->GetCount(); ++i) {
        if (!view->IsSelected(i))
            continue;
        targets << view->GetFullPath(i);
        links << other->FileList->MakeFullPath(ShortcutName(view->GetFileName(i)));
    }
    // The selection is cleared only when MakeShortCut returns normally. Unlike in copy and delete,
    // a throw leaves the selection in place.
    cmd->MakeShortCut(targets, links, QStringList());
    view->SelectAll(false);
}

void TFormMain::ActionModifyExecute()
{
    TFrameFileList* frame = GetActiveFrame();
    TCommand* cmd = GetPaneCommand(frame);
    TFileListView* view = frame->FileList;
    // Works on the cursor entry alone; a cursor outside the list does nothing.
    if (view->Cursor() < 0 || view->Cursor() >= view->GetCount())
        return;
    kelnor::FileData entry = view->GetFileData(view->Cursor());
    cmd->Modify(view->GetInnerFolder(), &entry);
}

// Shared runner for the commands that take only the sync flag and the selected paths. The
// command's bool result is ignored, and the selection is cleared only when the call returns
// without throwing.
void TFormMain::RunOnSelectedPaths(bool (TCommand::*operation)(bool, const QStringList&))
{
    TFrameFileList* frame = GetActiveFrame();
    TCommand* cmd = GetPaneCommand(frame);
    QStringList paths;
    if (GetSelectedPaths(frame, paths, false) == 0)
        return;
    (cmd->*operation)(ThreadSync(), paths);
    frame->FileList->SelectAll(false);
}

void TFormMain::ActionModifyAllExecute() { RunOnSelectedPaths(&TCommand::ModifyAll); }

void TFormMain::ActionCalcDirExecute() { RunOnSelectedPaths(&TCommand::CalcDir); }

void TFormMain::ActionHashExecute() { RunOnSelectedPaths(&TCommand::Hash); }

void TFormMain::ActionSearchFileExecute()
{
    TFrameFileList* frame = GetActiveFrame();
    TCommand* cmd = GetPaneCommand(frame);
    TFileListView* view = frame->FileList;
    // An empty selection is widened to every entry, so a search with nothing selected covers the
    // whole listing.
    if (SelectionEmpty(view))
        view->SelectAll(true);
    QStringList paths;
    if (GetSelectedPaths(frame, paths, false) == 0)
        return;
    ThenClearSelection(view, [&] {
        FindRequest r;
        // Mode 1 is the search form of the Find dialog, started from the search defaults.
        r.Mode = 1;
        r.Criteria = DefaultSearchCriteria;
        r.FilePatternText = QStringLiteral("SearchFileName.txt");
        if (MainDialogs().Find(r) != mr::Ok)
            return;
        cmd->Search(ThreadSync(), paths, &r.Criteria);
        if (SaveConfig2Flag)
            Config2()->UpdateFile();
    });
}

void TFormMain::ActionRenameVolumeLabelExecute()
{
    TFrameFileList* frame = GetActiveFrame();
    TCommand* cmd = GetPaneCommand(frame);
    // The label is taken for the mount point that holds the pane's current folder.
    cmd->RenameVolumeLabel(platform::MountPointOf(frame->FileList->GetFolder()));
}

void TFormMain::ConnectFileOperationHandlers()
{
    // Each action and its PreOption variant share one handler, which tells them apart by the
    // sender.
    Handle("ActionCopy", [this](TVeskAction* a) { ActionCopyExecute(a); });
    Handle("ActionCopyPreOption", [this](TVeskAction* a) { ActionCopyExecute(a); });
    Handle("ActionMove", [this](TVeskAction* a) { ActionMoveExecute(a); });
    Handle("ActionMovePreOption", [this](TVeskAction* a) { ActionMoveExecute(a); });
    Handle("ActionDelete", [this](TVeskAction* a) { ActionDeleteExecute(a); });
    Handle("ActionDeletePreOption", [this](TVeskAction* a) { ActionDeleteExecute(a); });
    Handle("ActionMakeDir", [this](TVeskAction*) { ActionMakeDirExecute(); });
    Handle("ActionMakeFile", [this](TVeskAction*) { ActionMakeFileExecute(); });
    Handle("ActionMakeShortCut", [this](TVeskAction*) { ActionMakeShortCutExecute(); });
    Handle("ActionModify", [this](TVeskAction*) { ActionModifyExecute(); });
    Handle("ActionModifyAll", [this](TVeskAction*) { ActionModifyAllExecute(); });
    Handle("ActionCalcDir", [this](TVeskAction*) { ActionCalcDirExecute(); });
    Handle("ActionHash", [this](TVeskAction*) { ActionHashExecute(); });
    Handle("ActionSearchFile", [this](TVeskAction*) { ActionSearchFileExecute(); });
    Handle("ActionRenameVolumeLabel", [this](TVeskAction*) { ActionRenameVolumeLabelExecute(); });
}
