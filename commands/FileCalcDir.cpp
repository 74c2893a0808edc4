#include "commands/FileCalcDir.h"

#include "commands/OperationEnd.h"
#include "commands/OperationQueue.h"
#include "filelist/core/FormatFileSize.h"
#include "foundation/AppLogs.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "platform/Exception.h"

namespace {

QString LastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

void CheckWorkerStop(const TFileOperationThread& worker)
{
    if (worker.IsCancelled())
        throw Exception(msg::Abort);
}

TFileCalcDir::TFileCalcDir(const QStringList& sources)
    : TLocalFileOperationThread(QStringLiteral("CalcDir"), CurrentOperationContext()), Sources(sources)
{
}

TFileCalcDir::~TFileCalcDir()
{
    TerminateAndWait();
}

void TFileCalcDir::Execute()
{
    try {
        BeginOperation();
        TDirCalc walker(this);
        walker.WalkList(Sources);
    } catch (...) {
        FailOperation(*this, std::current_exception());
    }
    EndOperation();
}

TDirCalc::TDirCalc(TFileOperationThread* thread) : Thread(thread)
{
    Delimiter = u'/';
    NamesAndSizes = true; // the table needs no times or owners
    FilePaths = false;    // nor the files' paths
    // Nothing changes on disk: the folders can be read ahead of the walk.
    OwnPrefetch = std::make_unique<TFolderPrefetch>(NamesAndSizes);
    Prefetch = OwnPrefetch.get();
    // A blank line first keeps one table apart from the one before it.
    Report << QString() << HeaderRow() << RuleRow();
}

TDirCalc::~TDirCalc()
{
    Report << Row(QStringLiteral("[Current]"), CurrentCount) << RuleRow() << Row(QStringLiteral("Total"), Total);
    if (Thread->IsCancelled())
        return;
    if (TLog* log = Thread->Context().ResultLog)
        log->InfoLines(Report);
}

namespace {

// One pass over the columns: a "%1" in a folder's name is text, never a
// place for the next column.
QString Columns(const QString& name, const QString& files, const QString& dirs, const QString& size,
                const QString& bytes)
{
    const QLatin1String gap("  ");
    return name.leftJustified(20) + gap + files.rightJustified(10) + gap + dirs.rightJustified(10) + gap + size +
           QLatin1String(" (") + bytes + u')';
}

} // namespace

QString TDirCalc::HeaderRow()
{
    return Columns(QStringLiteral("Name"), QStringLiteral("Files"), QStringLiteral("Dirs"), QStringLiteral("Size"),
                   QStringLiteral("byte"));
}

QString TDirCalc::RuleRow()
{
    return QString(67, u'-');
}

QString TDirCalc::Row(const QString& name, const SizeCount& count)
{
    return Columns(name, QString::number(count.Files), QString::number(count.Dirs), kelnor::FormatFileSize(count.Bytes),
                   QString::number(count.Bytes));
}

void TDirCalc::OnFile(const platform::FindData& find, const QString&)
{
    CheckWorkerStop(*Thread);
    Total.Bytes += find.Size;
    ++Total.Files;
    SizeCount& c = TopDir.isEmpty() ? CurrentCount : TopDirCount;
    c.Bytes += find.Size;
    ++c.Files;
}

bool TDirCalc::OnEnterDir(const platform::FindData& find, const QString& path)
{
    Thread->SetStatusText(find.Name, false);
    CheckWorkerStop(*Thread);
    ++Total.Dirs;
    if (!TopDir.isEmpty()) {
        ++TopDirCount.Dirs;
    } else {
        TopDir = path;
        TopDirCount = SizeCount{};
        ++CurrentCount.Dirs;
    }
    Thread->AddTotalSize(1);
    return true;
}

void TDirCalc::OnLeaveDir(const platform::FindData&, const QString& path)
{
    CheckWorkerStop(*Thread);
    if (path == TopDir) {
        Report << Row(LastComponent(path), TopDirCount);
        TopDir.clear();
    }
    Thread->AddDoneSize(1);
}

bool TDirCalc::OnUnlisted(const QString& path, const std::exception& e)
{
    return PassOverUnlistedFolder(*Thread, path, e);
}
