// Folder loading: SetPath asks the listing source for the path, shows what
// it delivers, sorts it, restores the cursor and hands out the thread jobs.
#include "filelist/FileListView.h"

#include "filelist/core/GetIconInfoThread.h"
#include "filelist/core/GetMetaInfoThread.h"
#include "filelist/core/ListPaths.h"
#include "filelist/core/LocalListing.h"
#include "filelist/core/WatchDirThread.h"
#include "foundation/AppEvents.h"
#include "foundation/ExceptionText.h"

#include <QScopedValueRollback>

namespace kelnor {

void TFileListView::HandOutJobs(bool local)
{
    // A job thread that ended on an error takes no more jobs; a new one
    // takes its place, so that icons and metadata keep arriving.
    if (iconThread_ && iconThread_->HasEnded()) {
        const bool overlay = iconThread_->Overlay();
        iconThread_ = std::make_unique<TGetIconInfoThread>(this, appevent::ListItemsDone, 1);
        iconThread_->SetOverlay(overlay);
    }
    if (metaThread_ && metaThread_->HasEnded())
        metaThread_ = std::make_unique<TGetMetaInfoThread>(this, appevent::ListItemsDone, 2, peReader_);
    FileData* const* first = order_.data();
    FileData* const* last = order_.data() + order_.size();
    if (drawImage_ && iconThread_) {
        if (iconDraft_) {
            if (local) iconThread_->SetJob(place_.folder, first, last, true);
        } else {
            iconThread_->SetJob(place_.folder, first, last, local);
        }
    }
    if (local && HasMetaColumns() && metaThread_) metaThread_->SetJob(place_.folder, first, last, &MetaPEFmtExt);
}

ListingSource& TFileListView::SourceOf(ListingKind kind, const QString& path) const
{
    const auto it = sources_.find(kind);
    if (it == sources_.end()) RefuseUnserved(kind, path);
    return *it->second;
}

ListingSource& TFileListView::SourceFor(const QString& path) const { return SourceOf(ListingKindForPath(path), path); }

const ListingSource& TFileListView::Source() const { return SourceOf(traits_.Kind, place_.path); }

void TFileListView::LeaveSourcesBut(const ListingSource* current) noexcept
{
    for (const auto& [kind, source] : sources_)
        if (source.get() != current) source->Leave();
}

bool TFileListView::TakePlace(const ListingSource& source, ListingPlace place)
{
    SetListingTraits(source.Traits());
    place_ = std::move(place);
    bool watched = true;
    try {
        watch_->Watch(traits_.Watches ? place_.path : QString(), false, kWatchFilter);
    } catch (const std::exception&) {
        watched = false; // a folder that cannot be watched is still listed
    }
    // The totals are cleared with the entries they count.
    ClearJobs();
    order_.clear();
    entries_.clear();
    selFileCount_ = selDirCount_ = 0;
    selFileBytes_ = selDirBytes_ = 0;
    return watched;
}

bool TFileListView::ShowUnlisted(const QString& path)
{
    HandleNeeded();
    ListingSource& source = SourceFor(path);
    ListingPlace place;
    if (!source.PlaceOf(path, place)) return false;
    TakePlace(source, std::move(place));
    entries_.shrink_to_fit();
    cursor_ = 0;
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = 0;
    SetVScrollInfo(si, true);
    viewport()->update();
    listingComplete_ = false;
    LeaveSourcesBut(&source);
    if (OnCurPath) OnCurPath(this);
    return true;
}

void TFileListView::SetPath(const QString& path)
{
    HandleNeeded();
    // A listing asked for inside this pane's own, which reads behind its
    // progress window, is not begun: the one under way reads afresh. (A
    // refresh by the pane's watch or another job waits for the end of that
    // work instead: foundation/ListingHold.h.)
    if (listing_) return;
    const QScopedValueRollback<bool> listing(listing_, true);
    ListingSource& source = SourceFor(path);
    ListingPlace place;
    source.Open(path, place);

    // The cursor-restore triple, taken before the old entries go: a refresh
    // keeps the cursor, going up puts it on the folder just left.
    QString name;
    unsigned fallback = 0;
    unsigned rowsAbove = 0;
    if (place_.path == path) {
        name = order_.empty() ? QString() : order_[static_cast<size_t>(std::clamp(cursor_, 0, GetCount() - 1))]->GetName();
        fallback = static_cast<unsigned>(std::max(cursor_, 0));
        rowsAbove = static_cast<unsigned>(std::max(GetCursorRow(), 0));
    } else if (const std::optional<QString> left = source.FolderLeft(place_, place)) {
        name = *left;
        rowsAbove = 3;
    }
    // Set when reading broke off after the listing had begun.
    QStringList listingError;
    try {
        if (!TakePlace(source, std::move(place))) fallback = 0;
        FileData e;
        while (source.Next(e)) entries_.push_back(std::move(e));
    } catch (const std::exception& ex) {
        listingError = CannotListLines(path, ExceptionLines(ex), ListingFailure::ReadEntries);
    }
    source.Close();
    // The listing grew by doubling; a large folder keeps no spare room.
    if (entries_.capacity() - entries_.size() > entries_.size() / 8) entries_.shrink_to_fit();
    order_.reserve(entries_.size());
    for (FileData& e : entries_) order_.push_back(&e);

    // Display.
    const int n = GetCount();
    SCROLLINFO si;
    si.nMin = 0;
    if (n > 0) {
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
        si.nMax = n - 1;
        si.nPage = PageRows();
        SetVScrollInfo(si, true);
        SortDisplayOrder(order_, sorted_);
        SetCursor(cursor_);
    } else {
        cursor_ = 0;
        si.fMask = SIF_RANGE | SIF_DISABLENOSCROLL;
        si.nMax = 0;
        SetVScrollInfo(si, true);
    }
    viewport()->update();
    HandOutJobs(traits_.OnDisk);
    SetCursorByName(name, fallback, rowsAbove);
    listingComplete_ = listingError.isEmpty();
    LeaveSourcesBut(&source);
    if (OnCurPath) OnCurPath(this);
    if (!listingComplete_) throw EListingIncomplete(listingError);
}

} // namespace kelnor
