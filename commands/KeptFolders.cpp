/*
 * Uses KeepDirs as a stack of folder keys. A filtered or failed entry pushes its parent, and a
 * folder that is kept pops itself and pushes its own parent, so every ancestor stays kept.
 */
#include "commands/KeptFolders.h"

#include "commands/OperationEnd.h"
#include "foundation/PathUtil.h"
#include "platform/PathParts.h"

void KeptFolders::MarkParentOf(const QString& path)
{
    const QString parent = FolderKey(platform::ParentPath(path));
    // Consecutive entries in one folder push it only once.
    if (KeepDirs.isEmpty() || KeepDirs.last() != parent)
        KeepDirs.append(parent);
}

void KeptFolders::Mark(const QString& folder)
{
    const QString key = FolderKey(folder);
    if (KeepDirs.isEmpty() || KeepDirs.last() != key)
        KeepDirs.append(key);
}

bool KeptFolders::TakeIfKept(const QString& folder)
{
    const QString key = FolderKey(folder);
    if (KeepDirs.isEmpty() || KeepDirs.last() != key)
        return false;
    KeepDirs.removeLast();
    // Example: popping /s/a/b pushes /s/a.
    MarkParentOf(key);
    return true;
}

bool KeptFolders::Done(TFileOperationThread& worker, const QString& path, const std::function<bool()>& step)
{
    if (RunStep(worker, step))
        return true;
    MarkParentOf(path);
    return false;
}
