#pragma once
// The cursor entry and the selection of a pane as names or paths, for the
// macros and the actions. The selection functions append in display order,
// never fall back to the cursor entry, never clear the list first, and
// return the list's length. With localCopy on an archive or FTP pane each
// path is a local copy that the pane's backend fetches, made writable for
// its owner; what the fetch throws passes on, and the paths already
// appended stay.
#include <QString>
#include <QStringList>

class IPaneHost;
class TFrameFileList;

QString CursorFileName(const TFrameFileList* frame);
QString CursorFilePath(IPaneHost& host, TFrameFileList* frame, bool localCopy);
int AppendSelectedNames(const TFrameFileList* frame, QStringList& list);
int AppendSelectedPaths(IPaneHost& host, TFrameFileList* frame, QStringList& list, bool localCopy);
// Whether nothing is selected in the frame's view.
bool SelectionEmpty(const TFrameFileList* frame);
