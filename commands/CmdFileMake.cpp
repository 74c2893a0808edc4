// The operations of TCmdFile that work at once on the GUI thread.
#include "commands/CmdFile.h"

#include "commands/FilePrimitives.h"
#include "commands/IFOperation.h"
#include "commands/LocalTimeFields.h"
#include "commands/OperationEnd.h"
#include "commands/OperationQueue.h"
#include "filelist/core/FileData.h"
#include "foundation/AppLogs.h"
#include "foundation/ExceptionText.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "foundation/ModalResult.h"
#include "foundation/PathUtil.h"
#include "foundation/UserQuestions.h"
#include "platform/ArgumentList.h"
#include "platform/DesktopEntry.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/PathParts.h"

#include <QDateTime>

#include <functional>

namespace {

QString JoinFolder(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

void Refresh(quintptr panes, bool force = false)
{
    EndNotification::FromContext(CurrentOperationContext()).Post(panes, force);
}

} // namespace

bool TCmdFile::MakeDir(const QString& path, bool inherit)
{
    OperationName = QStringLiteral("MakeDir");
    TLog1 log(OperationName, OperationLog());
    log.Start();
    log.BeginItem(QStringLiteral("MakeDir"), path);
    const std::unique_ptr<TIFOperation> op = CreateFileOperationObject(nullptr, false, CurrentOperationContext().ElevatedOperationMode);
    try {
        if (inherit)
            MakeDirectoryLike(op.get(), platform::ParentPath(path), path);
        else
            MakeDirectory(op.get(), path);
        log.Success();
        Refresh(1);
    } catch (const std::exception& e) {
        log.FailException(e);
    } catch (...) {
        log.Fail();
    }
    return log.FailCount == 0;
}

bool TCmdFile::MakeFile(const QString& path)
{
    OperationName = QStringLiteral("MakeFile");
    TLog1 log(OperationName, OperationLog());
    log.Start();
    log.BeginItem(QStringLiteral("MakeFile"), platform::LastPart(path));
    const std::unique_ptr<TIFOperation> op = CreateFileOperationObject(nullptr, false, CurrentOperationContext().ElevatedOperationMode);
    try {
        MakeEmptyFile(op.get(), path);
        log.Success();
    } catch (const std::exception& e) {
        log.FailException(e);
    } catch (...) {
        log.Fail();
    }
    return log.FailCount == 0;
}

bool TCmdFile::Modify(const QString& folder, kelnor::FileData* entry)
{
    if (!entry)
        return false;
    const QString name = entry->GetName();
    const QString path = JoinFolder(folder, name);
    const QDateTime local = platform::DateTimeFromFileTime(entry->lastWrite).toLocalTime();

    ModifyQuestion q;
    q.Name = name;
    q.Attributes = entry->attributes;
    q.DateTime = {local.date().year(), local.date().month(), local.date().day(),
                  local.time().hour(), local.time().minute(), local.time().second()};
    if (Questions().AskModify(q) != mr::Ok)
        return false;

    OperationName = QStringLiteral("Modify");
    TLog1 log(OperationName, OperationLog());
    log.Start();
    const std::unique_ptr<TIFOperation> op = CreateFileOperationObject(nullptr, false, CurrentOperationContext().ElevatedOperationMode);
    // Each change asked for is a step of its own: one that fails, or that is
    // refused (a date that is no number or does not exist, a name that is
    // taken or no plain name), fails alone and the others are still made.
    // Nobody can stop a modify, so nothing here reads "中止".
    const auto step = [&log](const QString& action, const QString& target, const std::function<void()>& change) {
        log.BeginItem(action, target);
        try {
            change();
            log.Success();
        } catch (const std::exception& e) {
            log.FailException(e);
        } catch (...) {
            log.Fail();
        }
    };
    if (q.DateChanged) {
        step(QStringLiteral("Modify(TimeStamp)"), name, [&] {
            const FILETIME64 time = LocalTimeFieldsToFileTime(q.DateTexts, local.time().msec());
            // A read-only entry keeps its mode: the owner sets times without
            // write permission here.
            platform::SetLastWriteTime(path, time);
        });
    }
    if (q.AttribChanged)
        step(QStringLiteral("Modify(Attrib)"), name, [&] { platform::SetFileAttributes(path, q.Attributes & 0x27u); });
    if (q.NameChanged && q.Name != name) {
        step(QStringLiteral("Modify(Name)"), name, [&] {
            // The typed name must stay an entry of this folder.
            if (!IsPlainName(q.Name))
                throw Exception(QStringLiteral("ファイル名として使えない名前です: %1").arg(q.Name));
            RenameEntry(op.get(), path, JoinFolder(platform::ParentPath(path), q.Name));
        });
    }
    // Forced: with entries marked an ordinary refresh waits, and the pane
    // would go on showing the entry as it was before the change.
    if (log.SuccessCount > 0)
        Refresh(1, true);
    return log.FailCount == 0;
}

bool TCmdFile::MakeShortCut(const QStringList& targets, const QStringList& linkPaths, const QStringList& arguments,
                            platform::ExistingShortcut existing, QStringList* failures)
{
    OperationName = QStringLiteral("MakeShortCut");
    TLog1 log(OperationName, OperationLog());
    log.Start();
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const QString link = i < linkPaths.size() ? linkPaths[i] : QString();
        log.BeginItem(QStringLiteral("MakeShortCut"), platform::LastPart(link));
        try {
            if (link.isEmpty())
                throw Exception(QStringLiteral("ショートカットのパスがありません: %1").arg(targets[i]));
            const QStringList args =
                i < arguments.size() ? platform::SplitArguments(arguments[i]) : QStringList();
            platform::WriteDesktopEntry(link, targets[i], args, platform::ParentPath(targets[i]), existing);
            log.Success();
        } catch (const Exception& e) {
            log.FailException(e);
            if (failures)
                failures->append(ExceptionText(e));
        }
    }
    if (log.SuccessCount > 0)
        Refresh(2); // the links are made in the other pane's folder
    return log.FailCount == 0;
}

bool TCmdFile::RenameVolumeLabel(const QString&)
{
    // Volumes have no label to set on this platform.
    throw Exception(msg::NotSupported);
}
