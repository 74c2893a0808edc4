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
        try {
            walker.WalkList(Sources);
        } catch (...) {
            // What was counted up to the failure, marked as such.
            walker.WriteReport(TDirCalc::Counted::Partly);
            throw;
        }
        walker.WriteReport(TDirCalc::Counted::All);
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

void TDirCalc::WriteReport(Counted walk)
{
    if (Thread->IsCancelled())
        return;
    const Counted total = walk == Counted::All && Unlisted.isEmpty() ? Counted::All : Counted::Partly;
    QStringList report = Report;
    report << Row(QStringLiteral("[Current]"), CurrentCount, walk) << RuleRow()
           << Row(QStringLiteral("Total"), Total, total);
    const QString mark = QString(QChar(kPartlyCountedMark)) + u' ';
    for (const QString& folder : Unlisted)
        report << mark + QStringLiteral("読めなかったフォルダ (中身は数えていません): ") + folder;
    if (walk == Counted::Partly)
        report << mark + QStringLiteral("失敗したため、途中までの数です");
    if (TLog* log = Thread->Context().ResultLog)
        log->InfoLines(report);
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

QString TDirCalc::Row(const QString& name, const SizeCount& count, Counted counted)
{
    QString row = Columns(name, QString::number(count.Files), QString::number(count.Dirs),
                          kelnor::FormatFileSize(count.Bytes), QString::number(count.Bytes));
    if (counted == Counted::Partly)
        row += QStringLiteral(" ") + QChar(kPartlyCountedMark);
    return row;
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
        TopDirPartly = false;
        ++CurrentCount.Dirs;
    }
    Thread->AddTotalSize(1);
    return true;
}

void TDirCalc::OnLeaveDir(const platform::FindData&, const QString& path)
{
    CheckWorkerStop(*Thread);
    if (path == TopDir) {
        Report << Row(LastComponent(path), TopDirCount, TopDirPartly ? Counted::Partly : Counted::All);
        TopDir.clear();
    }
    Thread->AddDoneSize(1);
}

bool TDirCalc::OnUnlisted(const QString& path, const std::exception& e)
{
    // Its folder row and the total miss what it holds.
    Unlisted << path;
    TopDirPartly = true;
    return PassOverUnlistedFolder(*Thread, path, e);
}
