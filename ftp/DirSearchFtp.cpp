#include "ftp/DirSearchFtp.h"

#include "commands/FileCalcDir.h"
#include "commands/FileOperationThread.h"
#include "commands/OperationEnd.h"
#include "foundation/Log.h"
#include "foundation/PathUtil.h"
#include "ftp/FtpEx.h"
#include "platform/Exception.h"

#include <QHash>
#include <algorithm>

namespace {

QString NotFound(const QString& what)
{
    return QStringLiteral("ファイルが存在しません(") + what + QLatin1Char(')');
}

QString WithoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    return path;
}

} // namespace

void TSearchRecFtp::Load()
{
    FindData = Items->at(static_cast<size_t>(Index));
    Name = FindData.FileName;
    Attr = FindData.ItemType == ditDirectory ? std::uint32_t(platform::FILE_ATTRIBUTE_DIRECTORY) : 0u;
}

TDirSearchFtp::TDirSearchFtp(TLog1* log, TFtpEx* connection, const QString& folder, FtpFolderLinks links)
    : Folder(folder), Log(log), Connection(connection), Links(links)
{
    Delimiter = u'/';
    // Logged as a failed item in FindFirstInDir; the walk goes on.
    PassOverUnlisted = true;
    ftpsearch::ListFolder(Connection, folder, Listing, Links);
    path_.Start(folder, Listing.Items);
}

namespace {

// Every entry of items without an ls-style line behind it (MLSD and DOS
// listings show a link by its target) takes the type the LIST of the same
// folder gives it, asked for here unless items is that LIST already; where
// that LIST has no ls-style line for it, or was refused, it is a link.
void TakeUnclearEntriesAsLinks(TFtpEx& connection, FtpListItems& items, bool itemsAreMarked)
{
    const auto unclear = [](const FtpListItem& item) { return !item.IsUnixItem && item.ItemType != ditSymbolicLink; };
    if (std::none_of(items.begin(), items.end(), unclear)) return;
    QHash<QString, TIdDirItemType> marked;
    if (!itemsAreMarked) {
        try {
            connection.ListDirLinksMarked();
            for (const FtpListItem& item : connection.DirectoryListing)
                if (item.IsUnixItem) marked.insert(item.FileName, item.ItemType);
            FtpListItems().swap(connection.DirectoryListing);
        } catch (const Exception& e) {
            if (ClassifyFtpFailure(e, connection) != FtpFailure::Refused) throw;
        }
    }
    for (FtpListItem& item : items)
        if (unclear(item)) item.ItemType = marked.value(item.FileName, ditSymbolicLink);
}

} // namespace

void ftpsearch::ListFolder(TFtpEx* Connection, const QString& folder, TSearchRecFtp& rec, FtpFolderLinks links)
{
    rec = TSearchRecFtp{};
    Connection->ChangeDirEx(folder);
    const bool checked = links == FtpFolderLinks::Checked;
    // Never "-L" here: a server that passes it on lists a link by its target.
    const bool marked = checked && !Connection->UseMLIS;
    if (marked)
        Connection->ListDirLinksMarked();
    else
        Connection->ListDir(true);
    // Taken, not copied: a long listing is held once.
    auto items = std::make_shared<FtpListItems>(std::move(Connection->DirectoryListing));
    if (checked) TakeUnclearEntriesAsLinks(*Connection, *items, marked);
    if (items->empty()) {
        // An empty folder; the walk passes over ".".
        FtpListItem dot;
        dot.FileName = QStringLiteral(".");
        dot.ItemType = ditDirectory;
        items->push_back(dot);
    }
    rec.Items = std::move(items);
    rec.Index = 0;
    rec.Load();
}

// --- The path being walked -----------------------------------------------------------

ftpsearch::WalkPath::Step ftpsearch::WalkPath::MakeStep(const QString& folder,
                                                        std::shared_ptr<const FtpListItems> listing)
{
    Step step{.Folder = WithoutTrailingSlash(folder), .Listing = std::move(listing), .Keys = {}};
    for (const FtpListItem& item : *step.Listing)
        if (!dirsearch::IsDots(item.FileName))
            step.Keys.emplace_back(item.FileName, int(item.ItemType), item.Size, item.ModifiedDate, item.IsUnixItem);
    std::sort(step.Keys.begin(), step.Keys.end());
    return step;
}

void ftpsearch::WalkPath::Start(const QString& folder, std::shared_ptr<const FtpListItems> listing)
{
    steps_.clear();
    steps_.push_back(MakeStep(folder, std::move(listing)));
}

void ftpsearch::WalkPath::Enter(const QString& folder, std::shared_ptr<const FtpListItems> listing)
{
    if (steps_.empty()) return; // not started: nothing to hold it against
    Step step = MakeStep(folder, std::move(listing));
    const auto above = [&](const Step& s) {
        if (s.Folder == QLatin1String("/")) return step.Folder.size() > 1 && step.Folder.startsWith(u'/');
        return step.Folder.startsWith(s.Folder + u'/');
    };
    while (steps_.size() > 1 && !above(steps_.back())) steps_.pop_back();
    if (static_cast<int>(steps_.size()) > kMaxWalkDepth)
        throw FtpWalkCut(QStringLiteral("フォルダの階層が深すぎるため入りません(%1階層まで)").arg(kMaxWalkDepth));
    // Only where the parent's listing cannot tell this folder from a link.
    const Step& parent = steps_.back();
    const QString name = step.Folder.mid(step.Folder.lastIndexOf(u'/') + 1);
    const auto entry = std::find_if(parent.Listing->begin(), parent.Listing->end(),
                                    [&](const FtpListItem& item) { return item.FileName == name; });
    const bool unclear = entry != parent.Listing->end() && !entry->IsUnixItem && entry->ItemType == ditDirectory;
    if (unclear && !step.Keys.empty()) {
        // Folders entered, not the walk's own one.
        for (size_t i = 1; i < steps_.size(); ++i)
            if (steps_[i].Keys == step.Keys)
                throw FtpWalkCut(QStringLiteral("上位のフォルダ %1 と同じ一覧のため入りません(リンクの循環)")
                                     .arg(steps_[i].Folder));
    }
    steps_.push_back(std::move(step));
}

void TDirSearchFtp::FindFirst(const QString& path, TSearchRecFtp& rec)
{
    const FtpListItems& items = *Listing.Items;
    for (size_t i = 0; i < items.size(); ++i) {
        if (dirsearch::IsDots(items[i].FileName)) continue;
        if (CombinePath(Folder, items[i].FileName, u'/') == path) {
            rec.Items = Listing.Items;
            rec.Index = static_cast<int>(i);
            rec.Load();
            return;
        }
    }
    throw Exception(NotFound(path));
}

void TDirSearchFtp::FindFirstInDir(const QString& folder, TSearchRecFtp& rec)
{
    try {
        ftpsearch::ListFolder(Connection, folder, rec, Links);
        path_.Enter(folder, rec.Items);
    } catch (const std::exception& e) {
        // Below the selection the walk passes such a folder over; say so.
        const bool selected =
            WithoutTrailingSlash(CombinePath(folder, QStringLiteral(".."), u'/')) == WithoutTrailingSlash(Folder);
        if (!selected && !EndsWalk(e)) {
            ++listFailures_;
            LogListFailure(Log, folder, e);
            OnPassedOver(folder);
        }
        throw;
    }
}

bool ftpsearch::PassesOver(const std::exception& e, const TFtpEx& connection)
{
    if (dynamic_cast<const FtpWalkCut*>(&e)) return true;
    const FtpFailure failure = ClassifyFtpFailure(e, connection);
    return failure == FtpFailure::Refused || failure == FtpFailure::Unsendable;
}

bool ftpsearch::DeclinesName(TLog1& log, const QString& action, const FtpListItem& entry, TFileOperationThread& thread)
{
    const QString refusal = ftplisting::NameRefusal(entry.NameIs);
    if (refusal.isEmpty()) return false;
    log.BeginItem(action, entry.FileName);
    log.Fail(refusal);
    thread.Succeeded = false;
    return true;
}

bool TDirSearchFtp::EndsWalk(const std::exception& error) const
{
    return !ftpsearch::PassesOver(error, *Connection);
}

bool TDirSearchFtp::FindNext(TSearchRecFtp& rec)
{
    return rec.Next();
}

void TDirSearchFtp::FindClose(TSearchRecFtp& rec)
{
    rec.Close();
}

// --- Folder size ---------------------------------------------------------------------

TDirFtpCalcDir::TDirFtpCalcDir(TFileOperationThread& thread, TFtpEx* connection, const QString& folder)
    : TDirSearchFtp(thread.Log.get(), connection, folder, FtpFolderLinks::Checked), Thread(thread)
{
    FilePaths = false;
}

QString TDirFtpCalcDir::HeaderLine()
{
    return TDirCalc::HeaderRow();
}

QString TDirFtpCalcDir::RuleLine()
{
    return TDirCalc::RuleRow();
}

QString TDirFtpCalcDir::DataRow(const QString& name, std::uint64_t files, std::uint64_t dirs, std::uint64_t size,
                                SizeCounted counted)
{
    return TDirCalc::Row(name, SizeCount{.Bytes = size, .Dirs = dirs, .Files = files}, counted);
}

void TDirFtpCalcDir::CheckCancel() const
{
    if (Thread.IsCancelled()) throw FtpStopped();
}

void TDirFtpCalcDir::OnFile(const FtpListItem& find, const QString&)
{
    CheckCancel();
    Table.AddFile(static_cast<std::uint64_t>(std::max<std::int64_t>(0, find.Size)));
}

bool TDirFtpCalcDir::OnEnterDir(const FtpListItem& find, const QString& path)
{
    Thread.SetStatusText(find.FileName, false);
    CheckCancel();
    Table.EnterDir(path);
    Thread.AddTotalSize(1);
    return true;
}

void TDirFtpCalcDir::OnLeaveDir(const FtpListItem&, const QString& path)
{
    CheckCancel();
    Table.LeaveDir(path);
    Thread.AddDoneSize(1);
}

void TDirFtpCalcDir::WriteReport(SizeCounted walk)
{
    report_ = QStringList{HeaderLine(), RuleLine()} + Table.Closing(walk);
    if (Thread.IsCancelled()) return;
    if (TLog* log = Thread.Context().Log) log->InfoLines(report_);
}
