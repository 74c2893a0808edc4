/*
 * Turns a pane's cursor entry or its selection into names or paths. Every path goes through
 * PathOf. PathOf either returns the entry's full path or, when a local copy is asked for on a
 * listing that is not on disk, has the pane's backend fetch one.
 */
#include "mainwindow/PaneSelection.h"

#include "commands/Command.h"
#include "filelist/FileListView.h"
#include "mainwindow/PaneHost.h"
#include "mainwindow/UnitFrameFileList.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/FindFile.h"

using kelnor::TFileListView;

namespace {

// A cursor below zero, or at or past the count, has no entry under it; an empty list is one such
// case.
bool HasCursorEntry(const TFileListView* v) { return v->Cursor() >= 0 && v->Cursor() < v->GetCount(); }

QString PathOf(IPaneHost& host, TFrameFileList* frame, int index, bool localCopy)
{
    const TFileListView* v = frame->FileList;
    if (!localCopy || v->Listing().OnDisk)
        return v->GetFullPath(index);
    // The backend is asked for again for each path, so AppendSelectedPaths fetches one command per
    // selected entry.
    const QString copy = host.GetPaneCommand(frame)->GetLocalCopy(true, v->GetFullPath(index));
    // The copy is the user's to edit and save, whatever mode the entry had.
    // One that cannot be made writable is still worth viewing.
    if (!copy.isEmpty()) {
        try {
            platform::SetFileAttributes(copy, platform::FILE_ATTRIBUTE_NORMAL);
        } catch (const OsError&) {
        }
    }
    return copy;
}

} // namespace

bool SelectionEmpty(const TFrameFileList* frame)
{
    return frame->FileList->SelFileCount() + frame->FileList->SelDirCount() == 0;
}

QString CursorFileName(const TFrameFileList* frame)
{
    const TFileListView* v = frame->FileList;
    return HasCursorEntry(v) ? v->GetFileName(v->Cursor()) : QString();
}

QString CursorFilePath(IPaneHost& host, TFrameFileList* frame, bool localCopy)
{
    const TFileListView* v = frame->FileList;
    return HasCursorEntry(v) ? PathOf(host, frame, v->Cursor(), localCopy) : QString();
}

int AppendSelectedNames(const TFrameFileList* frame, QStringList& list)
{
    const TFileListView* v = frame->FileList;
    // With nothing selected, the list stays as it was and its current length is returned. Example:
    // a list holding two paths, with three entries selected, ends with five paths and returns 5.
    if (SelectionEmpty(frame) || v->GetCount() == 0)
        return int(list.size());
    for (int i = 0; i < v->GetCount(); ++i)
        if (v->IsSelected(i))
            list << v->GetFileName(i);
    return int(list.size());
}

int AppendSelectedPaths(IPaneHost& host, TFrameFileList* frame, QStringList& list, bool localCopy)
{
    const TFileListView* v = frame->FileList;
    if (SelectionEmpty(frame) || v->GetCount() == 0)
        return int(list.size());
    for (int i = 0; i < v->GetCount(); ++i)
        if (v->IsSelected(i))
            list << PathOf(host, frame, i, localCopy);
    return int(list.size());
}
