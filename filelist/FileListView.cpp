// Life of the view: construction, threads, properties, colours, accessors, paths.
#include "filelist/FileListView.h"

#include "foundation/widgets/OwnerDraw.h"

#include "filelist/core/GetIconInfoThread.h"
#include "filelist/core/GetMetaInfoThread.h"
#include "filelist/core/IconList.h"
#include "filelist/core/ListPaths.h"
#include "filelist/core/ViewsLock.h"
#include "filelist/core/WatchDirThread.h"
#include "foundation/AppEvents.h"
#include "foundation/ExceptionText.h"
#include "foundation/widgets/ColorPaint.h"
#include "foundation/SessionEnd.h"
#include "foundation/UserQuestions.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <stdexcept>

namespace kelnor {


TFileListView::TFileListView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // The result is dropped; the call is made only for its effect on the shared IconList instance.
    IconList::Instance().FolderIconIndex();

    // Default colours for each listing kind; ApplyCurrentColors then picks the set for the current
    // source and the enabled state.
    colorLine_ = ColorToQColor(clRed);
    colorVirtualLine_ = ColorToQColor(clWhite);
    colorRemoteLine_ = ColorToQColor(clWhite);
    colorBack_ = ColorToQColor(clWhite);
    colorVirtualBack_ = ColorToQColor(clSkyBlue);
    colorRemoteBack_ = ColorToQColor(clMoneyGreen);
    colorFont_ = ColorToQColor(clBlack);
    colorSystemFont_ = ColorToQColor(clPurple);
    colorHiddenFont_ = ColorToQColor(clBlue);
    colorReadOnlyFont_ = ColorToQColor(clGreen);
    colorSelectedBack_ = ColorToQColor(clBlue);
    colorSelectedFont_ = ColorToQColor(clWhite);
    disabledColorFont_ = ColorToQColor(clGray);
    disabledColorSelectedBack_ = ColorToQColor(clGray);
    ApplyCurrentColors();

    header_ = new THeaderControl(viewport());
    header_->OnSectionClick = [this](THeaderControl* h, THeaderSection* s) { HeaderSectionClick(h, s); };

    capName_ = QStringLiteral("FileName");
    capSize_ = QStringLiteral("Size");
    capDate_ = QStringLiteral("DateTime");
    capMachine_ = QStringLiteral("Machine");
    capChar_ = QStringLiteral("Char");
    capMode_ = QStringLiteral("Mode");
    capOwner_ = QStringLiteral("Owner");
    capGroup_ = QStringLiteral("Group");
    // Five sections, in the order name, size, date, machine, char; the mode, owner and group
    // captions are set but get no section here.
    for (auto [sec, cap] : {std::pair{&secName_, &capName_}, {&secSize_, &capSize_}, {&secDate_, &capDate_},
                            {&secMachine_, &capMachine_}, {&secChar_, &capChar_}}) {
        *sec = header_->Add();
        (*sec)->Text = *cap;
    }
    MetaPEFmtExt = {QStringLiteral(".com"), QStringLiteral(".dll"), QStringLiteral(".exe"), QStringLiteral(".sys")};

    // A local listing source is registered under its kind before the view is first shown.
    SetListingSource(std::make_shared<LocalListing>());
    setFrameShape(QFrame::StyledPanel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The vertical bar shows by default; SetVScrollBarVisible switches its policy later.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    // Sizes the header and the row height from the initial font.
    FontChanged();
}

TFileListView::~TFileListView()
{
    // The threads go first, so that no job outlives the entries.
    iconThread_.reset();
    metaThread_.reset();
    watch_.reset();
}

void TFileListView::HandleNeeded()
{
    // watch_ marks the setup as done, so later show events return at once.
    if (watch_) return;
    const int n = GetCount();
    SCROLLINFO si;
    si.nMin = 0;
    // An empty list gets range 0..0 and no page, which SetVScrollInfo turns into a disabled bar;
    // 250 entries with 20 visible rows give range 0..249 and page 20, so positions run 0..230.
    if (n == 0) {
        si.fMask = SIF_RANGE | SIF_DISABLENOSCROLL;
        si.nMax = 0;
    } else {
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
        si.nMax = n - 1;
        si.nPage = PageRows();
    }
    SetVScrollInfo(si, true);
    // The watcher posts ListRefresh; the icon and meta threads post ListItemsDone with 1 and 2,
    // which event() routes to WMInfoArrived.
    watch_ = std::make_unique<TWatchDirThread>(this, appevent::ListRefresh, kWatchQuietMs);
    iconThread_ = std::make_unique<TGetIconInfoThread>(this, appevent::ListItemsDone, 1);
    metaThread_ = std::make_unique<TGetMetaInfoThread>(this, appevent::ListItemsDone, 2, peReader_);
    // Sort images are built once the threads exist; from then on FontChanged rebuilds them, since
    // it tests watch_.
    BuildSortImages();
}

void TFileListView::showEvent(QShowEvent* e)
{
    QAbstractScrollArea::showEvent(e);
    HandleNeeded();
}

bool TFileListView::event(QEvent* e)
{
    const QEvent::Type t = e->type();
    if (t == appevent::ListRefresh || t == appevent::ListItemsDone) {
        // For ListItemsDone this tells which thread posted the event: 1 for the icon thread, 2 for
        // the meta thread, as set in HandleNeeded.
        const int wParam = static_cast<int>(static_cast<appevent::AppEvent*>(e)->WParam);
        // Exceptions never cross the event loop: a refresh that fails twice
        // is shown as the main window shows any other error, except once the
        // session ends (a listing stopped by it).
        try {
            if (t == appevent::ListRefresh) WMDirChanged(wParam);
            else WMInfoArrived(wParam);
        } catch (const std::exception& ex) {
            if (!SessionEnding()) Questions().MessageBox(ExceptionText(ex), QString(), MsgButtons::Ok, MsgIcon::Error);
        }
        // These custom event types are consumed here and never reach the base class.
        return true;
    }
    return QAbstractScrollArea::event(e);
}

void TFileListView::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        // A disabled view switches to the disabled colours, and the hint is hidden because it
        // floats as a tool-tip window outside the view.
        ApplyCurrentColors();
        if (!isEnabled() && hint_) hint_->hide();
        viewport()->update();
    } else if (e->type() == QEvent::FontChange) {
        FontChanged();
    }
}

void TFileListView::FontChanged()
{
    if (hint_) hint_->setFont(font());
    viewport()->setFont(font());
    textHeight_ = TextLineHeight(font());
    // The header is the text height plus 6, rounded down to an even number: a text height of 15
    // gives 21 & ~1 = 20.
    const int h = (textHeight_ + 6) & ~1;
    header_->setFont(font());
    header_->setGeometry(0, 0, viewport()->width(), h);
    // Before HandleNeeded has run there is nothing to rebuild; HandleNeeded builds the images
    // itself.
    if (watch_) BuildSortImages();
    Resize();
}

int TFileListView::TextHeight() const
{
    // Filled lazily: a zero or negative cached value is computed again from the current font.
    if (textHeight_ <= 0)
        textHeight_ = TextLineHeight(font());
    return textHeight_;
}

int TFileListView::RowHeight() const
{
    // The text, a pixel above it and the cursor line's band below it.
    return TextHeight() + 1 + kCursorBand;
}

int TFileListView::HeaderHeight() const
{
    return header_->height();
}

unsigned TFileListView::PageRows() const
{
    // Rows that fit below the header: a 400-pixel viewport, a 20-pixel header and 19-pixel rows
    // give 380 / 19 = 20 rows; a viewport shorter than the header gives a negative count, returned
    // as 0.
    const int rows = (viewport()->height() - HeaderHeight()) / RowHeight();
    return rows > 0 ? static_cast<unsigned>(rows) : 0u;
}

void TFileListView::ApplyCurrentColors()
{
    if (isEnabled()) {
        // While enabled, the line and back follow the source kind (local, virtual or remote);
        // while disabled, the local line and back are used with the disabled font colour
        // everywhere.
        cur_.line = SourceLine();
        cur_.back = SourceBack();
        cur_.font = colorFont_;
        cur_.systemFont = colorSystemFont_;
        cur_.hiddenFont = colorHiddenFont_;
        cur_.readOnlyFont = colorReadOnlyFont_;
        cur_.selectedBack = colorSelectedBack_;
    } else {
        cur_.line = colorLine_;
        cur_.back = colorBack_;
        cur_.font = cur_.systemFont = cur_.hiddenFont = cur_.readOnlyFont = disabledColorFont_;
        cur_.selectedBack = disabledColorSelectedBack_;
    }
    // The selected font colour is the same in both states.
    cur_.selectedFont = colorSelectedFont_;
    // The opaque-paint attribute follows the alpha of the back colour chosen above.
    SyncOpaquePaint();
}

// A see-through back (glass) leaves pixels unpainted: Qt must then draw what
// lies behind first, or the old rows stay on screen.
void TFileListView::SyncOpaquePaint() { viewport()->setAttribute(Qt::WA_OpaquePaintEvent, cur_.back.alpha() == 255); }

// Colour setters: store; while enabled, a colour in use is applied at once.
#define VESK2_COLOR_SETTER(Name, field, apply)                                                                      \
    void TFileListView::Set##Name(const QColor& c)                                                                 \
    {                                                                                                              \
        if (field == c) return;                                                                                    \
        field = c;                                                                                                 \
        if (isEnabled() && (apply)) {                                                                              \
            ApplyCurrentColors();                                                                                  \
        }                                                                                                          \
        viewport()->update();                                                                                      \
    }
// Line and back setters apply at once only when the current source uses that kind; the disabled
// colours are stored and repainted but take effect at the next ApplyCurrentColors, such as the
// next enable change.
VESK2_COLOR_SETTER(ColorLine, colorLine_, traits_.Colors == ListingColors::Local)
VESK2_COLOR_SETTER(ColorVirtualLine, colorVirtualLine_, traits_.Colors == ListingColors::Virtual)
VESK2_COLOR_SETTER(ColorRemoteLine, colorRemoteLine_, traits_.Colors == ListingColors::Remote)
VESK2_COLOR_SETTER(ColorBack, colorBack_, traits_.Colors == ListingColors::Local)
VESK2_COLOR_SETTER(ColorVirtualBack, colorVirtualBack_, traits_.Colors == ListingColors::Virtual)
VESK2_COLOR_SETTER(ColorRemoteBack, colorRemoteBack_, traits_.Colors == ListingColors::Remote)
VESK2_COLOR_SETTER(ColorFont, colorFont_, true)
VESK2_COLOR_SETTER(ColorSystemFont, colorSystemFont_, true)
VESK2_COLOR_SETTER(ColorHiddenFont, colorHiddenFont_, true)
VESK2_COLOR_SETTER(ColorReadOnlyFont, colorReadOnlyFont_, true)
VESK2_COLOR_SETTER(ColorSelectedBack, colorSelectedBack_, true)
VESK2_COLOR_SETTER(ColorSelectedFont, colorSelectedFont_, true)
VESK2_COLOR_SETTER(DisabledColorFont, disabledColorFont_, false)
VESK2_COLOR_SETTER(DisabledColorSelectedBack, disabledColorSelectedBack_, false)
#undef VESK2_COLOR_SETTER

void TFileListView::SetDrawImage(bool on)
{
    if (drawImage_ == on) return;
    drawImage_ = on;
    viewport()->update();
}

void TFileListView::SetIconDraft(bool on)
{
    if (iconDraft_ == on) return;
    iconDraft_ = on;
    viewport()->update();
}

void TFileListView::SetVScrollBarVisible(bool on)
{
    if (vScrollBarVisible_ == on) return;
    vScrollBarVisible_ = on;
    setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TFileListView::SetBorderStyle(TBorderStyle style)
{
    if (borderStyle_ == style) return;
    borderStyle_ = style;
    setFrameShape(style == bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TFileListView::SetIconOverlay(bool on)
{
    // Without an icon thread, before HandleNeeded has run, the setting is not stored anywhere.
    if (iconThread_ && iconThread_->Overlay() != on) iconThread_->SetOverlay(on);
}

void TFileListView::SetOverlap(bool on)
{
    if (on) {
        // Turning the hint on again keeps the existing label.
        if (hint_) return;
        // A separate tool-tip window parented to the view, so it can float over the list.
        hint_ = new QLabel(this, Qt::ToolTip);
        hint_->setFont(font());
        hint_->setAutoFillBackground(true);
        viewport()->update();
        return;
    }
    // Deleting a null hint does nothing, so turning it off twice is allowed.
    delete hint_;
    hint_ = nullptr;
}

void TFileListView::ClearJobs()
{
    if (iconThread_) iconThread_->ClearJob();
    if (metaThread_) metaThread_->ClearJob();
}

// ---- Accessors ----

FileData TFileListView::GetFileData(int index) const
{
    // at() throws std::out_of_range for an index outside the list.
    const FileData* e = order_.at(static_cast<size_t>(index));
    // The job threads may be writing the icon and executable fields.
    std::lock_guard lock(ViewsLock());
    // The entry is returned as a copy taken under the lock, so the caller keeps no reference into
    // data the threads update.
    return *e;
}

bool TFileListView::IsDirectory(int index) const
{
    return order_.at(static_cast<size_t>(index))->IsDirectory();
}

QString TFileListView::GetFileName(int index) const
{
    return order_.at(static_cast<size_t>(index))->GetName();
}

QString TFileListView::GetItemPath(int index) const
{
    return MakeLocalFullPath(order_.at(static_cast<size_t>(index))->GetName());
}

QString TFileListView::MakeLocalFullPath(const QString& name) const
{
    // Address-style paths are joined with a slash and not expanded; file paths get the platform
    // delimiter and go through ExpandPath.
    if (traits_.AddressPaths) return IncludeTrailingSlash(place_.folder) + name;
    return ExpandPath(IncludeTrailingPathDelimiter(place_.folder) + name);
}

QString TFileListView::GetFullPath(int index) const
{
    const QString name = order_.at(static_cast<size_t>(index))->GetName();
    // InnerPaths listings join the name onto place_.innerFolder instead of the local folder.
    return traits_.InnerPaths ? JoinInner(name) : GetItemPath(index);
}

QString TFileListView::JoinInner(const QString& name) const
{
    const QString& folder = place_.innerFolder;
    if (traits_.AddressPaths) return IncludeTrailingSlash(folder) + name;
    // An empty inner folder gives the bare name, for example a.txt; the folder sub gives sub, the
    // delimiter, then a.txt.
    return folder.isEmpty() ? name : IncludeTrailingPathDelimiter(folder) + name;
}

QColor TFileListView::SourceLine() const
{
    return traits_.Colors == ListingColors::Remote    ? colorRemoteLine_
           : traits_.Colors == ListingColors::Virtual ? colorVirtualLine_
                                                      : colorLine_;
}

QColor TFileListView::SourceBack() const
{
    return traits_.Colors == ListingColors::Remote    ? colorRemoteBack_
           : traits_.Colors == ListingColors::Virtual ? colorVirtualBack_
                                                      : colorBack_;
}

void TFileListView::SetListingSource(std::shared_ptr<ListingSource> source)
{
    const ListingKind kind = source->Traits().Kind;
    // One source per kind: a second source of the same kind replaces the first.
    sources_[kind] = std::move(source);
}

QString TFileListView::ExpandPath(const QString& path) const
{
    // No UNC names on this platform: ForceUNCPath changes nothing.
    return ExpandFileName(path);
}

// ---- Scroll bar ----

SCROLLINFO TFileListView::GetVScrollInfo(unsigned mask)
{
    // Range and page come from the stored copy; position and track position are read live from the
    // bar.
    SCROLLINFO si = scroll_;
    si.fMask = mask;
    si.nPos = verticalScrollBar()->value();
    si.nTrackPos = verticalScrollBar()->sliderPosition();
    return si;
}

int TFileListView::SetVScrollInfo(const SCROLLINFO& info, bool redraw)
{
    (void)redraw;
    // Only a scroll request pulls the cursor onto the page; a new range or
    // page clamps the position without moving the cursor.
    const bool savedPull = pullCursorOnScroll_;
    // pullCursorOnScroll_ is true only during this call, and only when the call comes from a
    // scroll (inVScroll_); Restore puts the old value back on every exit.
    pullCursorOnScroll_ = inVScroll_;
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{pullCursorOnScroll_, savedPull};
    if (info.fMask & SIF_RANGE) {
        scroll_.nMin = info.nMin;
        scroll_.nMax = info.nMax;
    }
    if (info.fMask & SIF_PAGE) scroll_.nPage = info.nPage;
    // The position can go as far as the last page starts.
    const int span = scroll_.nMax - scroll_.nMin + 1;
    // The page is capped at the span: min 0, max 9 and page 20 give span 10, page 10 and maxPos 0;
    // max 249 with page 20 gives maxPos 230.
    const int page = static_cast<int>(std::min<unsigned>(scroll_.nPage, static_cast<unsigned>(std::max(span, 0))));
    // max(page, 1) keeps a zero page from pushing maxPos past nMax.
    const int maxPos = std::max(scroll_.nMin, scroll_.nMax - std::max(page, 1) + 1);
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(scroll_.nMin, maxPos);
    bar->setPageStep(std::max(page, 1));
    bar->setSingleStep(1);
    if (info.fMask & SIF_POS) bar->setValue(std::clamp(info.nPos, scroll_.nMin, maxPos));
    // The bar is enabled only when there are more rows than fit on one page.
    bar->setEnabled(span > page && scroll_.nMax > scroll_.nMin);
    // Returns the position after clamping, which may differ from the position asked for.
    return bar->value();
}

} // namespace kelnor
