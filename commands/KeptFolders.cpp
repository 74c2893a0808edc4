#include "commands/KeptFolders.h"

#include "commands/OperationEnd.h"
#include "foundation/PathUtil.h"

namespace {

QString ParentOf(const QString& path)
{
    return CombinePath(path, QStringLiteral(".."), u'/');
}

// One form for a folder path: ".." resolved, doubled and trailing "/" gone.
QString FolderKey(const QString& path)
{
    return ParentOf(CombinePath(path, QStringLiteral("x"), u'/'));
}

} // namespace

void KeptFolders::MarkParentOf(const QString& path)
{
    const QString parent = ParentOf(path); // already in the one form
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
