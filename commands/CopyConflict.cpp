#include "commands/CopyConflict.h"

#include "commands/FileOperationThread.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "foundation/ModalResult.h"
#include "foundation/PathUtil.h"
#include "platform/Exception.h"

namespace {

void Append(TFileOperationThread* worker, const QString& text)
{
    if (worker->Log)
        worker->Log->Append(text);
}

} // namespace

int ResolveCopyConflict(TFileOperationThread* worker, const platform::FindData& sourceFind,
                        const platform::FindData& destFind, QString& destination, int& confrictMode,
                        int& lastAnswer, QChar delimiter)
{
    QString newName;
    if (lastAnswer != mr::YesToAll) {
        worker->AskSourceFind = sourceFind;
        worker->AskName = sourceFind.Name;
        worker->AskDestFind = destFind;
        worker->AskDestName = destFind.Name;
        worker->AskConfrictMode = confrictMode;
        worker->ShowCopyConflict();
        lastAnswer = worker->AskResult;
        if (lastAnswer == mr::Cancel)
            throw Exception(msg::AbortAll);
        confrictMode = worker->AskConfrictMode;
        newName = worker->AskName;
    }

    switch (confrictMode) {
    case 1:
        Append(worker, QStringLiteral("上書き... "));
        return 1;
    case 2:
        if (sourceFind.LastWriteTime > destFind.LastWriteTime) {
            Append(worker, QStringLiteral("新しければ上書き... "));
            return 1;
        }
        Append(worker, QStringLiteral("新しければ上書き... 中止:日付が古いまたは同じ"));
        return 0;
    case 3:
        // The next conflict (the new name may exist too) asks again, so a
        // yes-to-all answer never stays together with renaming.
        lastAnswer = mr::Cancel;
        // Without a usable name (none given with yes to all, or one that is
        // not a plain name) the destination stays as it is; it still exists,
        // so the question comes again.
        if (IsPlainName(newName))
            destination = CombinePath(CombinePath(destination, QStringLiteral(".."), delimiter), newName, delimiter);
        return 2;
    default:
        // 0, and any value the dialogs never give: leave the destination.
        Append(worker, QStringLiteral("中止:なにもしない"));
        return 0;
    }
}

bool CheckDestinationConflict(TFileOperationThread* worker, const platform::FindData& sourceFind,
                              QString& destination, int& confrictMode, int& lastAnswer, QChar delimiter)
{
    for (;;) {
        platform::FindData destFind;
        if (!platform::GetFindData(destination, destFind))
            return true;
        const int result =
            ResolveCopyConflict(worker, sourceFind, destFind, destination, confrictMode, lastAnswer, delimiter);
        if (result == 0)
            return false;
        if (result == 1)
            return true;
    }
}

bool CheckDeleteReadOnly(TFileOperationThread* worker, const platform::FindData& find, int& confrictMode,
                         int& lastAnswer)
{
    if (lastAnswer != mr::YesToAll) {
        worker->AskName = find.Name;
        worker->AskDeleteReadOnly();
        lastAnswer = worker->AskResult;
        if (lastAnswer == mr::YesToAll || lastAnswer == mr::Yes)
            confrictMode = 1;
        else if (lastAnswer == mr::Cancel)
            confrictMode = 99;
        else
            confrictMode = 0;
    }
    if (confrictMode == 0) {
        Append(worker, QStringLiteral("中止:なにもしない"));
        return false;
    }
    if (confrictMode == 1) {
        Append(worker, QStringLiteral("強制削除..."));
        return true;
    }
    throw Exception(msg::AbortAll);
}
