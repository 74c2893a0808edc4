/*
 * Runs the folder-size count on a worker and builds its table. Execute drives a TDirCalc walk over
 * the selection, whose hooks feed SizeTable: each file and folder goes into the row of the
 * selected folder open at the time, into "[Current]" when none is open, and always into "Total".
 * Leaving a selected folder closes its row. WriteReport then adds the rest and writes the table,
 * after a failure with the counts reached so far.
 */
#include "commands/FileCalcDir.h"

#include "commands/OperationEnd.h"
#include "commands/OperationQueue.h"
#include "filelist/core/FormatFileSize.h"
#include "foundation/AppLogs.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "platform/Exception.h"
#include "platform/PathParts.h"

TFileCalcDir::TFileCalcDir(const QStringList& sources)
    : TLocalFileOperationThread(QStringLiteral("CalcDir"), CurrentOperationContext()), Sources(sources)
{
}

TFileCalcDir::~TFileCalcDir()
{
    // Stops and waits for the worker before the members it reads, such as Sources, are destroyed.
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
        // Any failure, one in BeginOperation included, is reported here. EndOperation then runs
        // after a failure as after success.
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
    // Prefetch only borrows the pointer. OwnPrefetch keeps the object alive as long as the walker.
    Prefetch = OwnPrefetch.get();
}

void TDirCalc::WriteReport(Counted walk)
{
    // A stopped worker writes no table, not even the partial one.
    if (Thread->IsCancelled())
        return;
    // A blank line first keeps one table apart from the one before it.
    const QStringList report = QStringList{QString(), HeaderRow(), RuleRow()} + Table.Closing(walk);
    if (TLog* log = Thread->Context().ResultLog)
        log->InfoLines(report);
}

void SizeTable::AddFile(std::uint64_t bytes)
{
    Total.Bytes += bytes;
    ++Total.Files;
    // An empty TopDir means no selected folder is open, so the file is itself a selected entry.
    // Example: a.txt (10 bytes) and folder D holding b.txt (5 bytes) give [Current] 1 file, 1 dir,
    // 10 bytes; D 1 file, 0 dirs, 5 bytes; Total 2 files, 1 dir, 15 bytes.
    SizeCount& c = TopDir.isEmpty() ? CurrentCount : TopDirCount;
    c.Bytes += bytes;
    ++c.Files;
}

void SizeTable::EnterDir(const QString& path)
{
    ++Total.Dirs;
    if (!TopDir.isEmpty()) {
        ++TopDirCount.Dirs;
        return;
    }
    // Otherwise it is a selected folder: it opens a fresh row and counts as a folder of [Current].
    TopDir = path;
    TopDirCount = SizeCount{};
    TopDirPartly = false;
    ++CurrentCount.Dirs;
}

void SizeTable::LeaveDir(const QString& path)
{
    // Only leaving the selected folder itself closes its row. The path must equal the one entered,
    // or the folder stays open and later entries keep counting into its row.
    if (path != TopDir)
        return;
    Rows << TDirCalc::Row(platform::LastPart(path), TopDirCount, TopDirPartly ? SizeCounted::Partly : SizeCounted::All);
    TopDir.clear();
}

void SizeTable::MissFolder(const QString& path, const QString& why)
{
    // Its folder row and the total miss what it holds.
    if (why.isEmpty())
        Unlisted << QStringLiteral("読めなかったフォルダ (中身は数えていません): ") + path;
    else
        Unlisted << QStringLiteral("入らなかったフォルダ (中身は数えていません): ") + path + QStringLiteral(": ") + why;
    TopDirPartly = true;
}

QStringList SizeTable::Closing(SizeCounted walk) const
{
    // Total is marked partial if the walk failed or any folder went uncounted. [Current] carries
    // only the walk's own mark.
    const SizeCounted total = walk == SizeCounted::All && Unlisted.isEmpty() ? SizeCounted::All : SizeCounted::Partly;
    QStringList lines = Rows;
    lines << TDirCalc::Row(QStringLiteral("[Current]"), CurrentCount, walk) << TDirCalc::RuleRow()
          << TDirCalc::Row(QStringLiteral("Total"), Total, total);
    const QString mark = QString(QChar(TDirCalc::kPartlyCountedMark)) + u' ';
    for (const QString& note : Unlisted)
        lines << mark + note;
    if (walk == SizeCounted::Partly)
        lines << mark + QStringLiteral("失敗したため、途中までの数です");
    return lines;
}

namespace {

// One pass over the columns: a "%1" in a folder's name is text, never a
// place for the next column.
QString Columns(const QString& name, const QString& files, const QString& dirs, const QString& size,
                const QString& bytes)
{
    // leftJustified pads without cutting, so a name longer than 20 characters pushes the later
    // columns right.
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
    Thread->CheckStop(msg::Abort);
    Table.AddFile(find.Size);
}

bool TDirCalc::OnEnterDir(const platform::FindData& find, const QString& path)
{
    Thread->SetStatusText(find.Name, false);
    Thread->CheckStop(msg::Abort);
    Table.EnterDir(path);
    // Progress runs in folders: one to do here, matched by one done in OnLeaveDir.
    Thread->AddTotalSize(1);
    return true;
}

void TDirCalc::OnLeaveDir(const platform::FindData&, const QString& path)
{
    Thread->CheckStop(msg::Abort);
    Table.LeaveDir(path);
    Thread->AddDoneSize(1);
}

bool TDirCalc::OnUnlisted(const QString& path, const std::exception& e)
{
    // No reason is passed, so the note takes the form for a folder that could not be read.
    // PassOverUnlistedFolder decides whether the walk goes on.
    Table.MissFolder(path);
    return PassOverUnlistedFolder(*Thread, path, e);
}
