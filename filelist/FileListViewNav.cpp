// Navigation, refresh on change and tab copy; all built on SetPath.
#include "filelist/FileListView.h"

#include "filelist/core/GetIconInfoThread.h"
#include "filelist/core/GetMetaInfoThread.h"
#include "filelist/core/ListPaths.h"
#include "filelist/core/ViewsLock.h"
#include "filelist/core/WatchDirThread.h"
#include "foundation/PathUtil.h"

#include <QCoreApplication>

#include <utility>

namespace kelnor {

namespace {
QString RootAddress(const QString& scheme, const QString& user, const QString& host)
{
    return scheme + QStringLiteral("://") + user + QLatin1Char('@') + host;
}
} // namespace

void TFileListView::GoToFile(const QString& path)
{
    QString scheme, user, host, serverPath;
    QString name;
    QString target;
    if (ParseFtpUrl(path, scheme, user, host, serverPath)) {
        name = ExtractUnixFileName(serverPath);
        target = RootAddress(scheme, user, host) + CombinePath(serverPath, QStringLiteral(".."), u'/');
    } else {
        name = ExtractFileName(path);
        target = CombinePath(path, QStringLiteral("../*"), u'/');
    }
    SetPath(target);
    SelectByPrefix(name, false, false);
}

QString TFileListView::MakeFullPath(const QString& name) const
{
    return traits_.InnerPaths ? JoinInner(name) : MakeLocalFullPath(name);
}

void TFileListView::SetPathInRoot(const QString& path)
{
    switch (traits_.Kind) {
    case pkRemote:
        SetPath(RootAddress(scheme_, user_, host_) + path);
        break;
    case pkArchive:
        SetPath(ExpandPath(IncludeTrailingPathDelimiter(IncludeTrailingPathDelimiter(archiveFile_) + path)
                           + QLatin1Char('*')));
        break;
    case pkLocal:
        SetPath(ExpandPath(IncludeTrailingPathDelimiter(path) + QLatin1Char('*')));
        break;
    default:
        break;
    }
}

void TFileListView::ChangeDir(const QString& relative)
{
    switch (traits_.Kind) {
    case pkRemote: {
        QString p = CombinePath(IncludeTrailingSlash(innerFolder_), relative, u'/');
        if (p.isEmpty()) p = QStringLiteral("/");
        SetPathInRoot(p);
        break;
    }
    case pkArchive:
        // The ".." is resolved by ExpandPath in SetPathInRoot; above the
        // archive's root it leads into the archive's own folder.
        SetPathInRoot(innerFolder_.isEmpty() ? relative : IncludeTrailingPathDelimiter(innerFolder_) + relative);
        break;
    case pkLocal:
        SetPathInRoot(IncludeTrailingPathDelimiter(innerFolder_) + relative);
        break;
    default:
        break;
    }
}

void TFileListView::GoToRoot()
{
    if (traits_.Kind == pkRemote) {
        SetPathInRoot(QStringLiteral("/"));
    } else if (traits_.Kind == pkArchive && !innerFolder_.isEmpty()) {
        SetPathInRoot(QString());
    } else {
        // One file-system root on this platform.
        SetPath(QStringLiteral("/*"));
    }
}

QString TFileListView::GetFolderTitle() const
{
    if (traits_.Kind == pkRemote) {
        QString f = innerFolder_;
        if (f.size() > 1 && f.endsWith(QLatin1Char('/'))) f.chop(1);
        const QString name = ExtractUnixFileName(f);
        return name.isEmpty() ? innerFolder_ : name;
    }
    const QString name = ExtractFileName(folder_);
    return name.isEmpty() ? folder_ : name;
}

void TFileListView::WMDirChanged(int)
{
    // A refresh would rebuild the entries unselected; one that was forced
    // is wanted all the same.
    const bool forced = std::exchange(forcedRefresh_, false);
    if (!forced && SelNoAutoUpdate && isEnabled() && (selFileCount_ + selDirCount_) > 0) return;
    Refresh();
}

void TFileListView::Refresh()
{
    try {
        SetPath(path_);
    } catch (const EListingIncomplete&) {
        // The folder is there and shown as far as it could be read; going
        // elsewhere would hide the error's cause.
        throw;
    } catch (const Exception&) {
        // A server that refused, or a login the user cancelled, is no reason
        // to leave the server: the pane stays, the log says why.
        if (traits_.AddressPaths) throw;
        SetPath(IncludeTrailingPathDelimiter(QCoreApplication::applicationDirPath()) + QLatin1Char('*'));
    }
}

void TFileListView::RequestRefresh(bool force)
{
    HandleNeeded();
    if (force) forcedRefresh_ = true;
    if (!watch_->IsWatching() || force) watch_->RequestRefresh();
}

void TFileListView::AssignFrom(const TFileListView* other)
{
    HandleNeeded();
    ClearJobs();
    order_.clear();
    {
        // The other view's job threads may still be writing into its entries.
        std::lock_guard lock(ViewsLock());
        entries_ = other->entries_;
    }
    order_.reserve(entries_.size());
    for (FileData& e : entries_) order_.push_back(&e);
    cursor_ = 0;
    path_ = other->path_;
    folder_ = other->folder_;
    innerPath_ = other->innerPath_;
    innerFolder_ = other->innerFolder_;
    archiveFile_ = other->archiveFile_;
    archiverName_ = other->archiverName_;
    scheme_ = other->scheme_;
    host_ = other->host_;
    user_ = other->user_;
    listingComplete_ = other->listingComplete_;
    SetListingTraits(other->traits_);
    try {
        watch_->Watch(traits_.Watches ? path_ : QString(), false, kWatchFilter);
    } catch (const std::exception&) {
        // The copy is shown unwatched.
    }
    // The entries come with their selected flags; the totals are counted
    // from them so that they keep equalling the selection.
    selFileCount_ = selDirCount_ = 0;
    selFileBytes_ = selDirBytes_ = 0;
    for (const FileData* e : order_)
        if (e->selected) AddToTotals(*e, true);
    const int n = GetCount();
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = std::max(n - 1, 0);
    si.nPage = PageRows();
    si.nPos = cursor_;
    SetVScrollInfo(si, true);
    SortDisplayOrder(order_, sorted_);
    viewport()->update();
}

} // namespace kelnor
