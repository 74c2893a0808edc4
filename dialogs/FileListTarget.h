#pragma once
// What the search windows use of a pane's file list. The list object itself is
// only watched: once it is destroyed (its tab closed) no call reaches it.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace kelnor {
class TFileListView;
}

struct FileListTarget {
    QPointer<QObject> List;
    // TFileListView::SelectByPrefix (text, files only, ignore case) -> found.
    std::function<bool(const QString& text, bool filesOnly, bool ignoreCase)> SelectByPrefix;
    // TFileListView::GoToFile (path).
    std::function<void(const QString& path)> GoToFile;

    bool Alive() const { return !List.isNull(); }
};

// The target for a pane's list view (null gives a target that does nothing).
FileListTarget FileListTargetOf(kelnor::TFileListView* list);
