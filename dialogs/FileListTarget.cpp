/*
 * Builds a FileListTarget whose callbacks hold a QPointer to the view. Once the view is gone, or
 * when it was null from the start, SelectByPrefix returns false and GoToFile does nothing.
 */
#include "dialogs/FileListTarget.h"

#include "filelist/FileListView.h"

FileListTarget FileListTargetOf(kelnor::TFileListView* list)
{
    FileListTarget target;
    target.List = list;
    QPointer<kelnor::TFileListView> view = list;
    target.SelectByPrefix = [view](const QString& text, bool filesOnly, bool ignoreCase) {
        return view && view->SelectByPrefix(text, filesOnly, ignoreCase);
    };
    target.GoToFile = [view](const QString& path) {
        if (view)
            view->GoToFile(path);
    };
    return target;
}
