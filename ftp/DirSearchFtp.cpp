#include "ftp/DirSearchFtp.h"

#include "commands/FileCalcDir.h"
#include "commands/FileOperationThread.h"
#include "commands/KeptFolders.h"
#include "commands/OperationEnd.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "foundation/PathUtil.h"
#include "ftp/FtpEx.h"
#include "platform/Exception.h"
#include "platform/PathParts.h"

#include <QHash>
#include <QStringView>
#include <algorithm>
#include <iterator>
#include <vector>

namespace {

QString NotFound(const QString& what)
{
    return QStringLiteral("ファイルが存在しません(") + what + QLatin1Char(')');
}

} // namespace

void TSearchRecFtp::Load()
{
    FindData = Items->at(static_cast<size_t>(Index));
    Name = FindData.FileName;
    Attr = FindData.IsFolder() ? std::uint32_t(platform::FILE_ATTRIBUTE_DIRECTORY) : 0u;
}

TDirSearchFtp::TDirSearchFtp(TFileOperationThread& worker, TFtpEx* connection, const QString& folder,
                             FtpFolderLinks links)
    : Folder(folder), Log(worker.Log.get()), Connection(connection), Links(links), worker_(worker)
{
    Delimiter = u'/';
    // Logged as a failed item in FindFirstInDir; the walk goes on.
    PassOverUnlisted = true;
    // Only the selected entries are looked for here.
    ftpsearch::ListFolder(Connection, folder, Listing, Links, FtpCutListing::Part);
    path_.Start(Connection, Links, folder, Listing.Items);
    selected_.Index(folder, *Listing.Items);
}

namespace {

// The entry's kind by its own listing's word.
FtpEntryKind ListedKind(const FtpListItem& item)
{
    if (item.ItemType == ditSymbolicLink) return FtpEntryKind::Link;
    if (item.ItemType != ditDirectory) return FtpEntryKind::File;
    return item.IsUnixItem ? FtpEntryKind::Folder : FtpEntryKind::UnvouchedFolder;
}

} // namespace

FtpWalkEntry::FtpWalkEntry(FtpListItem item) : FtpListItem(std::move(item)) { SetKind(ListedKind(*this)); }

void FtpWalkEntry::SetKind(FtpEntryKind kind)
{
    kind_ = kind;
    ItemType = IsLink() ? ditSymbolicLink : IsFolder() ? ditDirectory : ditFile;
}

namespace {

// Whether a LIST line whose name its line does not tell ("a -> b -> c",
// more readings than the machine listing settled) may be the one of the
// entry name.
bool MayBeLineOf(const FtpListItem& line, const QString& name)
{
    if (!name.startsWith(line.FileName)) return false;
    const QStringView rest = QStringView(name).mid(line.FileName.size());
    return rest.isEmpty() || rest.startsWith(u" -> ");
}

// MLSD shows a link by its target on many servers, and no mode without
// "unix.mode": the LIST of the same folder, less "L", marks links and gives
// modes. An entry it marks a link is one (with the link's own size); one it
// shows as a folder is vouched for; one it leaves out, or a refused LIST,
// leaves MLSD's word. A folder one of its lines may be, without telling
// (LinkArrow), cannot be told from a link: its name is not vouched for.
// A LIST cut short fails as cut says; where a part serves, an entry it
// leaves out may be a link beyond the cut, and is dropped (cutBy then holds
// why, where it held nothing).
void TakeListMarks(TFtpEx& connection, FtpWalkListing& items, FtpCutListing cut, std::exception_ptr& cutBy)
{
    const auto asks = [](const FtpWalkEntry& e) { return !e.IsUnixItem && e.Kind() != FtpEntryKind::Link; };
    if (std::none_of(items.begin(), items.end(), asks)) return;
    FtpListItems lines;
    bool part = false;
    try {
        connection.ListDirLinksMarked();
        lines.swap(connection.DirectoryListing);
    } catch (const Exception& e) {
        const FtpFailure failure = ClassifyFtpFailure(e, connection);
        if (failure == FtpFailure::Refused) return;
        if (failure != FtpFailure::Cut || cut != FtpCutListing::Part) throw;
        lines.swap(connection.DirectoryListing);
        part = true;
        if (!cutBy) cutBy = std::current_exception();
    }
    QHash<QString, const FtpListItem*> byName;
    std::vector<const FtpListItem*> untold;
    // A line whose name is not its own alone (shared, cut, a link with more
    // than one arrow) could mark another entry of that name.
    for (const FtpListItem& line : lines) {
        if (!line.IsUnixItem) continue;
        if (line.NameIs == FtpListedName::Exact) byName.insert(line.FileName, &line);
        else if (line.NameIs == FtpListedName::LinkArrow) untold.push_back(&line);
    }
    std::vector<bool> beyondCut(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        FtpWalkEntry& entry = items[i];
        if (!asks(entry)) continue;
        const auto found = byName.constFind(entry.FileName);
        if (found == byName.cend() && part) {
            beyondCut[i] = true;
            continue;
        }
        if (found == byName.cend()) {
            const auto mayBe = [&](const FtpListItem* line) { return MayBeLineOf(*line, entry.FileName); };
            if (entry.IsFolder() && entry.NameIs == FtpListedName::Exact
                && std::any_of(untold.begin(), untold.end(), mayBe))
                entry.NameIs = FtpListedName::LinkArrow;
            continue;
        }
        const FtpListItem& line = **found;
        if (line.ItemType == ditSymbolicLink) {
            entry.SetKind(entry.IsFolder() ? FtpEntryKind::FolderLink : FtpEntryKind::Link);
            entry.Size = line.Size;
            entry.Texts = line.Texts;
            continue;
        }
        if (line.ItemType == ditDirectory && entry.Kind() == FtpEntryKind::UnvouchedFolder)
            entry.SetKind(FtpEntryKind::Folder);
        if (entry.PermissionDisplay().isEmpty()) entry.Texts = line.Texts;
    }
    if (!part) return;
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (!beyondCut[i]) items[kept++] = std::move(items[i]);
    items.resize(kept);
}

} // namespace

void ftpsearch::ListFolder(TFtpEx* Connection, const QString& folder, TSearchRecFtp& rec, FtpFolderLinks links,
                           FtpCutListing cut)
{
    rec = TSearchRecFtp{};
    Connection->ChangeDirEx(folder);
    const bool checked = links == FtpFolderLinks::Checked;
    // Never "-L" here: a server that passes it on lists a link by its target.
    // That holds for the LIST sent where MLSD was wanted and is not offered.
    const bool marked = checked && !Connection->ListsWithMlsd();
    try {
        if (marked)
            Connection->ListDirLinksMarked();
        else
            Connection->ListDir(true);
    } catch (const Exception& e) {
        if (cut != FtpCutListing::Part || ClassifyFtpFailure(e, *Connection) != FtpFailure::Cut) throw;
        rec.Cut = std::current_exception();
    }
    auto items = std::make_shared<FtpWalkListing>();
    items->reserve(Connection->DirectoryListing.size());
    for (FtpListItem& item : Connection->DirectoryListing) items->emplace_back(std::move(item));
    FtpListItems().swap(Connection->DirectoryListing);
    if (checked && !marked) TakeListMarks(*Connection, *items, cut, rec.Cut);
    if (items->empty()) {
        // An empty folder; the walk passes over ".".
        FtpWalkEntry dot;
        dot.FileName = QStringLiteral(".");
        dot.SetKind(FtpEntryKind::Folder);
        items->push_back(dot);
    }
    rec.Items = std::move(items);
    rec.Index = 0;
    rec.Load();
}

bool ftpsearch::LeadsToFolder(TFtpEx& connection, const FtpWalkEntry& entry, const QString& path)
{
    if (entry.Kind() == FtpEntryKind::FolderLink) return true;
    if (entry.Kind() != FtpEntryKind::Link) return false;
    try {
        return connection.ChangeDirTest(path);
    } catch (const std::exception& e) {
        if (ClassifyFtpFailure(e, connection) != FtpFailure::Unsendable) throw;
        return false;
    }
}

FtpEntryKind ftpsearch::CheckedKind(TFtpEx& connection, const QString& folder, const QString& name)
{
    TSearchRecFtp rec;
    ListFolder(&connection, folder, rec, FtpFolderLinks::Checked, FtpCutListing::Part);
    for (const FtpWalkEntry& entry : *rec.Items)
        if (entry.FileName == name) return entry.Kind();
    if (rec.Cut) std::rethrow_exception(rec.Cut);
    return FtpEntryKind::File;
}

void ftpsearch::RefuseUnlistedInCut(const TSearchRecFtp& rec)
{
    if (!rec.Cut) return;
    try {
        std::rethrow_exception(rec.Cut);
    } catch (const Exception& e) {
        throw RefusedListedPath(OsError::WholeMessage{}, 0, e.Lines(), QStringLiteral("\r\n"));
    }
}

// --- The path being walked -----------------------------------------------------------

ftpsearch::WalkPath::Step ftpsearch::WalkPath::MakeStep(const QString& folder,
                                                        std::shared_ptr<const FtpWalkListing> listing)
{
    Step step{.Folder = platform::WithoutTrailingSlashes(folder), .Listing = std::move(listing), .Keys = {}, .ByName = {}};
    for (const FtpWalkEntry& item : *step.Listing) {
        if (dirsearch::IsDots(item.FileName)) continue;
        step.Keys.emplace_back(item.FileName, int(item.Kind()), item.Size, item.ModifiedDate);
        step.ByName.insert(item.FileName, &item);
    }
    std::sort(step.Keys.begin(), step.Keys.end());
    return step;
}

void ftpsearch::WalkPath::Start(TFtpEx* connection, FtpFolderLinks links, const QString& folder,
                                std::shared_ptr<const FtpWalkListing> listing)
{
    connection_ = connection;
    links_ = links;
    steps_.clear();
    steps_.push_back(MakeStep(folder, std::move(listing)));
    own_ = 0;
    aboveAdded_ = false;
    selected_.clear();
}

void ftpsearch::WalkPath::Select(const QString& name)
{
    selected_.insert(name);
}

void ftpsearch::WalkPath::AddAbove()
{
    aboveAdded_ = true;
    std::vector<Step> above;
    QString folder = steps_[own_].Folder;
    for (int level = 0; level < kMaxWalkDepth; ++level) {
        // Up to the root; a relative path has none above it.
        folder = folder.startsWith(u'/') ? platform::ParentPath(folder) : QString();
        if (folder.isEmpty()) break;
        above.push_back(Step{.Folder = folder, .Listing = {}, .Keys = {}, .ByName = {}});
    }
    own_ += above.size();
    steps_.insert(steps_.begin(), std::make_move_iterator(above.rbegin()), std::make_move_iterator(above.rend()));
}

bool ftpsearch::WalkPath::Listed(size_t i)
{
    Step& step = steps_[i];
    if (step.Listing) return true;
    if (step.Unlistable) return false;
    TSearchRecFtp rec;
    try {
        ListFolder(connection_, step.Folder, rec, links_);
    } catch (const std::exception& e) {
        // Folders above the user's own may be closed to him: such a one is
        // compared with nothing.
        const FtpFailure failure = ClassifyFtpFailure(e, *connection_);
        if (failure == FtpFailure::Lost || failure == FtpFailure::NoData || failure == FtpFailure::Stopped) throw;
        step.Unlistable = true;
        return false;
    }
    step = MakeStep(step.Folder, rec.Items);
    return true;
}

ftpsearch::WalkPath::Step ftpsearch::WalkPath::Look(const QString& folder, const QString& above)
{
    TSearchRecFtp rec;
    try {
        ListFolder(connection_, folder, rec, links_);
    } catch (const std::exception& e) {
        if (!PassesOver(e, *connection_)) throw;
        throw FtpWalkCut(QStringLiteral("上位のフォルダ %1 と同じものか確かめる一覧が読めないため入りません").arg(above));
    }
    return MakeStep(folder, rec.Items);
}

bool ftpsearch::WalkPath::HoldsUntouched(size_t i, const QString& next, const Step& folder)
{
    const auto there = folder.ByName.constFind(next);
    if (there == folder.ByName.cend() || !(*there)->IsFolder()) return false;
    if (!Listed(i)) return false;
    const FtpWalkListing& items = *steps_[i].Listing;
    size_t from = 0;
    if (i > own_) {
        // Entries are walked in the listing's order: those after the one
        // the path goes on through are as they were.
        const auto at = std::find_if(items.begin(), items.end(),
                                     [&](const FtpWalkEntry& e) { return e.FileName == next; });
        from = at == items.end() ? items.size() : size_t(at - items.begin()) + 1;
    }
    for (size_t k = from; k < items.size(); ++k) {
        const FtpWalkEntry& was = items[k];
        if (dirsearch::IsDots(was.FileName) || was.FileName == next) continue;
        // The selected entries walked before may have gone.
        if (i == own_ && selected_.contains(was.FileName)) continue;
        const auto found = folder.ByName.constFind(was.FileName);
        if (found == folder.ByName.cend()) return false;
        const FtpWalkEntry& now = **found;
        if (now.Kind() != was.Kind()) return false;
        // A folder's size and time change with what the walk puts in it.
        if (!was.IsFolder() && (now.Size != was.Size || now.ModifiedDate != was.ModifiedDate)) return false;
    }
    return true;
}

bool ftpsearch::WalkPath::Repeats(const Step& step, size_t i)
{
    // The path from steps_[i] down to step, walked again below step.
    QStringList names;
    for (size_t k = i + 1; k < steps_.size(); ++k) names << platform::LastPart(steps_[k].Folder);
    names << platform::LastPart(step.Folder);
    const QString& above = steps_[i].Folder;
    QString at = step.Folder;
    std::vector<Step> round;
    for (qsizetype j = 0; j < names.size(); ++j) {
        at = CombinePath(at, names[j], u'/');
        round.push_back(Look(at, above));
        // As steps_[i + 1 + j] is now, were step steps_[i].
        if (j + 1 < names.size() && !HoldsUntouched(i + 1 + size_t(j), names[j + 1], round.back())) return false;
    }
    if (round.back().Keys != step.Keys) return false;
    // A loop goes on as it began; a chain of like folders ends.
    return Look(CombinePath(at, names.front(), u'/'), above).Keys == round.front().Keys;
}

void ftpsearch::WalkPath::Enter(const QString& folder, std::shared_ptr<const FtpWalkListing> listing)
{
    if (steps_.empty()) return; // not started: nothing to hold it against
    Step step = MakeStep(folder, std::move(listing));
    const auto above = [&](const Step& s) { return platform::IsBelow(step.Folder, s.Folder); };
    while (steps_.size() > own_ + 1 && !above(steps_.back())) steps_.pop_back();
    if (static_cast<int>(steps_.size() - own_) > kMaxWalkDepth)
        throw FtpWalkCut(QStringLiteral("フォルダの階層が深すぎるため入りません(%1階層まで)").arg(kMaxWalkDepth));
    // An empty folder leads nowhere.
    if (!step.Keys.empty()) {
        if (!aboveAdded_) AddAbove();
        const QString name = platform::LastPart(step.Folder);
        for (size_t i = steps_.size(); i-- > 0;) {
            const QString next = i + 1 < steps_.size() ? platform::LastPart(steps_[i + 1].Folder) : name;
            if (HoldsUntouched(i, next, step) && Repeats(step, i))
                throw FtpWalkCut(QStringLiteral("上位のフォルダ %1 と同じ一覧が下の階層でも続くため入りません"
                                                "(循環と見分けられません)")
                                     .arg(steps_[i].Folder));
        }
    }
    steps_.push_back(std::move(step));
}

void TDirSearchFtp::FindFirst(const QString& path, TSearchRecFtp& rec)
{
    if (!selected_.Find(Listing, path, rec)) {
        ftpsearch::RefuseUnlistedInCut(Listing);
        throw Exception(NotFound(path));
    }
    path_.Select(rec.Name);
}

bool TDirSearchFtp::OnUnlisted(const QString& path, const std::exception& error)
{
    return PassOverRefusedListedPath(worker_, path, error);
}

void TDirSearchFtp::FindFirstInDir(const QString& folder, TSearchRecFtp& rec)
{
    try {
        ftpsearch::ListFolder(Connection, folder, rec, Links);
        path_.Enter(folder, rec.Items);
    } catch (const std::exception& e) {
        // The walk passes such a folder over, a selected one too; say so.
        if (!EndsWalk(e)) {
            PassOverUnlistedFolder(worker_, folder, e);
            OnPassedOver(folder, e);
        }
        throw;
    }
}

void ftpsearch::SelectedEntries::Index(const QString& folder, const FtpWalkListing& items)
{
    byPath_.clear();
    byPath_.reserve(qsizetype(items.size()));
    // From the last: of entries that share a path, the first one stays.
    for (size_t i = items.size(); i-- > 0;) {
        if (dirsearch::IsDots(items[i].FileName)) continue;
        byPath_.insert(CombinePath(folder, items[i].FileName, u'/'), int(i));
    }
}

bool ftpsearch::SelectedEntries::Find(const TSearchRecFtp& listing, const QString& path, TSearchRecFtp& rec) const
{
    const auto found = byPath_.constFind(path);
    if (found == byPath_.cend()) return false;
    rec.Items = listing.Items;
    rec.Index = *found;
    rec.Load();
    return true;
}

bool ftpsearch::PassesOver(const std::exception& e, const TFtpEx& connection)
{
    if (IsFtpWalkCut(e)) return true;
    const FtpFailure failure = ClassifyFtpFailure(e, connection);
    return failure == FtpFailure::Refused || failure == FtpFailure::Cut || failure == FtpFailure::Unsendable;
}

bool ftpsearch::RemoveEmptiedFolder(TFtpEx& connection, TFileOperationThread& worker, KeptFolders& kept,
                                    const QString& path)
{
    try {
        connection.RemoveDirEx(path);
    } catch (const Exception& e) {
        if (ClassifyFtpFailure(e, connection) != FtpFailure::Refused) throw;
        FailItem(worker, e);
        kept.MarkParentOf(path);
        return false;
    }
    worker.Log->Success(TFtpEx::ReplyMessage(connection.LastCmdResult));
    return true;
}

void ftpsearch::CheckListedName(TLog1& log, const QString& action, const FtpListItem& entry)
{
    const QString refusal = ftplisting::NameRefusal(entry.NameIs);
    if (refusal.isEmpty()) return;
    log.BeginItem(action, entry.FileName);
    throw DeclinedError(refusal);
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
    : TDirSearchFtp(thread, connection, folder, FtpFolderLinks::Checked), Thread(thread)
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

void TDirFtpCalcDir::OnFile(const FtpWalkEntry& find, const QString&)
{
    Thread.CheckStop<FtpStopped>(msg::Abort);
    Table.AddFile(static_cast<std::uint64_t>(std::max<std::int64_t>(0, find.Size)));
}

bool TDirFtpCalcDir::OnEnterDir(const FtpWalkEntry& find, const QString& path)
{
    Thread.SetStatusText(find.FileName, false);
    Thread.CheckStop<FtpStopped>(msg::Abort);
    Table.EnterDir(path);
    Thread.AddTotalSize(1);
    return true;
}

void TDirFtpCalcDir::OnLeaveDir(const FtpWalkEntry&, const QString& path)
{
    Thread.CheckStop<FtpStopped>(msg::Abort);
    Table.LeaveDir(path);
    Thread.AddDoneSize(1);
}

void TDirFtpCalcDir::OnPassedOver(const QString& folder, const std::exception& why)
{
    // A folder the walk would not go into is no folder it could not read.
    const auto* cut = dynamic_cast<const FtpWalkCut*>(&why);
    Table.MissFolder(folder, cut ? cut->Message() : QString());
    // A selected one gets its row, marked, as OnLeaveDir would give it.
    Table.LeaveDir(folder);
}

void TDirFtpCalcDir::WriteReport(SizeCounted walk)
{
    report_ = QStringList{HeaderLine(), RuleLine()} + Table.Closing(walk);
    if (Thread.IsCancelled()) return;
    if (TLog* log = Thread.Context().Log) log->InfoLines(report_);
}
