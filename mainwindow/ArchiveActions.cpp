/*
 * Archive actions on the active pane's selection. Unpack sends each selected entry with the other
 * pane's folder as its target; pack sends the selected names with a proposed archive name in the
 * other pane. Both need both panes on disk, hand the work to arc_, and then clear the active
 * pane's selection.
 */
#include "mainwindow/ArchiveActions.h"

#include "archive/CmdArc.h"
#include "filelist/FileListView.h"
#include "filelist/core/ListPaths.h"
#include "foundation/Messages.h"
#include "mainwindow/PaneSelection.h"
#include "mainwindow/UnitFrameFileList.h"
#include "platform/Exception.h"

using kelnor::TFileListView;

namespace {

void RequireLocalPanes(const TFrameFileList* active, const TFrameFileList* other)
{
    // Both panes must be on disk, else NotSupported is thrown. Callers check this after the
    // empty-selection test, so an empty selection stays silent.
    if (!active->FileList->Listing().OnDisk || !other->FileList->Listing().OnDisk)
        throw Exception(msg::NotSupported);
}

} // namespace

void TArchiveActions::ActionUnPackExecute()
{
    TFrameFileList *active = nullptr, *other = nullptr;
    host_.GetActiveAndOtherFrame(active, other);
    if (SelectionEmpty(active))
        return;
    RequireLocalPanes(active, other);
    const TFileListView* view = active->FileList;
    const QString folder = kelnor::IncludeTrailingPathDelimiter(other->FileList->GetFolder());
    QStringList archives, folders;
    // archives and folders grow together, so entry i of archives unpacks into entry i of folders,
    // here always the same folder.
    for (int i = 0; i < view->GetCount(); ++i) {
        if (!view->IsSelected(i))
            continue;
        archives << view->GetItemPath(i);
        folders << folder;
    }
    arc_.UnPack(archives, folders);
    active->FileList->SelectAll(false);
}

void TArchiveActions::ActionPackExecute()
{
    TFrameFileList *active = nullptr, *other = nullptr;
    host_.GetActiveAndOtherFrame(active, other);
    QStringList names;
    if (AppendSelectedNames(active, names) == 0)
        return;
    RequireLocalPanes(active, other);
    const TFileListView* view = active->FileList;
    // The cursor entry's name only proposes the archive's name: joined, not
    // resolved, so that ".." never leads out of the other pane's folder.
    const QString proposed =
        kelnor::IncludeTrailingPathDelimiter(other->FileList->GetFolder()) + CursorFileName(active);
    // names are relative to the active pane's folder, which is passed with a trailing delimiter.
    arc_.Pack(kelnor::IncludeTrailingPathDelimiter(view->GetFolder()), names, proposed);
    active->FileList->SelectAll(false);
}

void TArchiveActions::Connect()
{
    // Both handlers ignore the action pointer they are given.
    host_.Handle("ActionUnPack", [this](TVeskAction*) { ActionUnPackExecute(); });
    host_.Handle("ActionPack", [this](TVeskAction*) { ActionPackExecute(); });
}
