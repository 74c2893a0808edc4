// Navigation and refresh on change, built on SetPath; taking another pane's
// listing (AssignFrom) without reading the folder again.
#include "filelist/FileListView.h"

#include "filelist/core/GetIconInfoThread.h"
#include "filelist/core/GetMetaInfoThread.h"
#include "filelist/core/ListPaths.h"
#include "filelist/core/ViewsLock.h"
#include "filelist/core/WatchDirThread.h"
#include "foundation/AppLogs.h"
#include "foundation/ListingHold.h"
#include "foundation/Log.h"
#include "foundation/PathUtil.h"

#include <QCoreApplication>

#include <utility>

namespace kelnor {

void TFileListView::GoToFile(const QString& path)
{
    QString name;
    const QString folder = SourceFor(path).FileFolder(path, name);
    SetPath(folder);
    SelectByPrefix(name, false, false);
}

QString TFileListView::MakeFullPath(const QString& name) const
{
    return traits_.InnerPaths ? JoinInner(name) : MakeLocalFullPath(name);
}

void TFileListView::SetPathInRoot(const QString& path) { SetPath(Source().PathInRoot(place_, path)); }

void TFileListView::ChangeDir(const QString& relative) { SetPath(Source().RelativePath(place_, relative)); }

void TFileListView::GoToRoot() { SetPath(Source().RootPath(place_)); }

QString TFileListView::GetFolderTitle() const { return Source().FolderTitle(place_); }

void TFileListView::WMDirChanged(int)
{
    // While a library works for the window no pane lists: the refresh comes
    // back once the work has ended, and is judged then.
    if (Listings().Defer(this)) return;
    // A refresh would rebuild the entries unselected; one that was forced
    // is wanted all the same.
    const bool forced = std::exchange(forcedRefresh_, false);
    if (!forced && SelNoAutoUpdate && isEnabled() && (selFileCount_ + selDirCount_) > 0) return;
    Refresh();
}

void TFileListView::Refresh()
{
    try {
        SetPath(place_.path);
    } catch (const EListingIncomplete&) {
        // The folder is there and shown as far as it could be read; going
        // elsewhere would hide the error's cause.
        throw;
    } catch (const EListingStopped&) {
        // The user's own stop: the pane stays as it was.
        throw;
    } catch (const EListingBusy&) {
        // The folder is there; its library works for another job. The pane
        // stays, and lists once that work has ended.
        if (!Listings().Defer(this)) throw;
    } catch (const Exception& e) {
        // A server that refused, or a login the user cancelled, is no reason
        // to leave the server: the pane stays, the log says why.
        if (traits_.AddressPaths) throw;
        // A folder gone, or an archive that is no longer one: the pane leaves
        // it, and the log says why.
        if (TLog* log = OperationLog()) log->Error(e);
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
    place_ = other->place_;
    // What this pane's own sources kept (a connection) served its old places.
    LeaveSourcesBut(nullptr);
    listingComplete_ = other->listingComplete_;
    SetListingTraits(other->traits_);
    try {
        watch_->Watch(traits_.Watches ? place_.path : QString(), false, kWatchFilter);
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
