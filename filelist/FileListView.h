#pragma once
// kelnor::TFileListView: the owner-drawn file list of one pane tab.
//
// It lists a location into entries (FileData.h) and shows them in a sort
// order, with a cursor, a selection and its totals. Locations, by the shape
// of the path given to SetPath:
//   "/dir/*"                      a local folder (a find pattern: folder + "/*")
//   "/dir/pack.zip/sub/*"         a folder inside an archive file
//   "ftp://user@host/pub/dir"     an FTP folder
// Each kind is read by its listing source (filelist/core/ListingSource.h),
// which ListingKindForPath picks for a path; the view has the local one, the
// pane frame gives it the archive and FTP ones.
// What a pane can do is asked of the traits of the source that listed it.
//
// Three threads per view (started when the view is first shown or listed):
// the folder watch (inotify; a change or a refresh request lists the folder
// again), the icon thread and the executable-metadata thread. Before the view
// changes, re-sorts or frees its entries it takes both jobs back.
//
// The parts of the class live in separate files: FileListView.cpp (life,
// properties, colours, accessors, paths), FileListViewLoad.cpp (SetPath),
// FileListViewPaint.cpp (rows, column widths, the glass header's sections),
// FileListViewInput.cpp (keys, mouse, cursor, selection, scrolling),
// FileListViewColumns.cpp (what the traits show, columns, header sorting),
// FileListViewNav.cpp (navigation, refresh, taking the other pane's listing).
#include "filelist/core/FileData.h"
#include "filelist/core/ListingSource.h"
#include "filelist/core/LocalListing.h"
#include "filelist/FileListHeader.h"
#include "platform/Exception.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QLabel;
namespace platform {
class Event;
}

namespace kelnor {

class TFileListView;
class TWatchDirThread;
class TGetIconInfoThread;
class TGetMetaInfoThread;

// Listing and file events. The sender is the view.
using TNotifyEvent = std::function<void(TFileListView* sender)>;
using TFLVFileEvent = std::function<void(TFileListView* sender, FileData* entry)>;
// Fires before the view's own key handling; setting key to 0 suppresses it.
using TFLVKeyEvent = std::function<void(TFileListView* sender, int& key, Qt::KeyboardModifiers shift)>;

// ViewFields bits.
enum : int {
    vfName = 1,
    vfSize = 2,
    vfDate = 4,
    vfMode = 8,
    vfOwner = 16,
    vfGroup = 32,
    vfPEMachine = 64,
    vfPEChar = 128,
};

// The vertical scroll bar's state in the shape the list's logic counts with:
// range nMin..nMax, nPage whole rows, position nPos (at most nMax - nPage + 1).
struct SCROLLINFO {
    unsigned fMask = 0;
    int nMin = 0;
    int nMax = 0;
    unsigned nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};
enum : unsigned { SIF_RANGE = 1, SIF_PAGE = 2, SIF_POS = 4, SIF_DISABLENOSCROLL = 8, SIF_TRACKPOS = 16,
                  SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS };
enum : int { SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4,
             SB_THUMBTRACK = 5, SB_ENDSCROLL = 8 };

// The error a listing that broke off part-way raises after it has shown what
// it read: the pane shows the new location, but not as if it were complete.
class EListingIncomplete : public Exception {
public:
    using Exception::Exception;
};

class TFileListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TFileListView(QWidget* parent = nullptr);
    ~TFileListView() override;

    // ---- Listing and navigation ----
    // Lists a location and makes it current. Throws Exception with
    // "<path>\nディレクトリが変更できません。\n..._|￣|○\n\n" (plus the system's
    // message for a local folder) when it cannot be listed; the previous
    // listing then stays. Throws OsError when no archiver serves an archive.
    // Throws EListingIncomplete when reading broke off after the listing began,
    // EListingStopped when the user stopped it in its progress window,
    // EListingBusy when the archive's library works for another job. A
    // listing asked for inside this pane's own (while a large archive is
    // read) is not made: the one under way reads afresh.
    void SetPath(const QString& path);
    // Stands at path without listing it, as its source describes it
    // (ListingSource::PlaceOf): no entries, not complete, the source's
    // traits. False, and nothing changed, where the source can tell a place
    // only by listing it. A refresh then lists it (a server's address shown
    // off line connects then).
    bool ShowUnlisted(const QString& path);
    // Lists the listed path again; falls back to the program's folder once
    // when that fails, except on a server and when the user stopped it (the
    // pane stays and it throws). A library busy with the window's own work
    // is no failure: the pane stays and lists once that work has ended
    // (foundation/ListingHold.h).
    void Refresh();
    // Asks the watch thread for a refresh; honoured for archive and FTP panes
    // (no armed notification) and when forced. A forced refresh lists the
    // folder even while entries are selected.
    void RequestRefresh(bool force);
    // Shows another view's listing without reading the folder again.
    void AssignFrom(const TFileListView* other);
    // Lists the folder of a file and puts the cursor on it.
    void GoToFile(const QString& path);
    QString MakeFullPath(const QString& name) const;
    // Navigation by the rules of the source that listed the pane
    // (ListingSource::PathInRoot, RelativePath, RootPath, FolderTitle). With
    // no source for what the pane shows they throw the cannot-list error.
    void SetPathInRoot(const QString& path);
    void ChangeDir(const QString& relative);
    void GoToRoot();
    QString GetFolderTitle() const;
    // False after a listing that broke off part-way (EListingIncomplete).
    bool ListingComplete() const { return listingComplete_; }

    // ---- Location ----
    // Where the pane stands, as its source described it.
    const ListingPlace& Place() const { return place_; }
    const QString& GetPath() const { return place_.path; }     // the listed path
    const QString& GetFolder() const { return place_.folder; } // its folder (FTP: the address)
    const QString& GetInnerFolder() const { return place_.innerFolder; }
    ListingKind PaneKind() const { return traits_.Kind; }
    // What the pane can do with what it shows: the traits of its source.
    const ListingTraits& Listing() const { return traits_; }
    // Shows the columns and colours of a kind's own source (tests).
    void SetPaneKind(ListingKind kind) { SetListingTraits(StandardListingTraits(kind)); }
    // The source that lists the locations of its kind (its traits' Kind), in
    // place of the one before; a kind without a source cannot be listed.
    void SetListingSource(std::shared_ptr<ListingSource> source);
    // The source of what the pane shows, which answers for it (status, on-line
    // state). Throws the cannot-list error when the pane's kind has none.
    const ListingSource& Source() const;

    // ---- Entries (indexes are display indexes; out of range throws std::out_of_range) ----
    int GetCount() const { return static_cast<int>(order_.size()); }
    FileData GetFileData(int index) const;
    bool IsDirectory(int index) const;
    QString GetFileName(int index) const;
    QString GetItemPath(int index) const;
    QString GetFullPath(int index) const;
    QString MakeLocalFullPath(const QString& name) const;
    QString ExpandPath(const QString& path) const;

    // ---- Cursor and selection ----
    int Cursor() const { return cursor_; }
    void SetCursor(int index);
    void SetCursorByName(const QString& name, unsigned fallbackIndex, unsigned rowsAbove);
    int GetCursorRow();
    void SetSelected(int index, bool value);
    bool IsSelected(int index) const;
    void SelectAll(bool value);
    void InvertSelectionAll();
    void InvertSelection();
    bool SelectByPrefix(const QString& text, bool filesOnly, bool ignoreCase);
    // The selection totals: always the sums over the selected entries.
    int SelFileCount() const { return selFileCount_; }
    int SelDirCount() const { return selDirCount_; }
    std::uint64_t SelFileBytes() const { return selFileBytes_; }
    std::uint64_t SelDirBytes() const { return selDirBytes_; }

    // ---- Published properties ----
    FileSortType Sorted() const { return sorted_; }
    void SetSorted(FileSortType kind);
    int ViewFields() const { return viewFields_; }
    void SetViewFields(int fields);
    bool DrawImage() const { return drawImage_; }
    void SetDrawImage(bool on);
    bool IconDraft() const { return iconDraft_; }
    void SetIconDraft(bool on);
    bool Overlap() const { return GetOverlap(); }
    void SetOverlap(bool on);
    bool GetOverlap() const { return hint_ != nullptr; }
    bool VScrollBarVisible() const { return vScrollBarVisible_; }
    void SetVScrollBarVisible(bool on);
    enum TBorderStyle { bsNone, bsSingle };
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style);
    // Extensions whose files get executable metadata (".exe;.com;.dll;.sys").
    QStringList MetaPEFmtExt;
    // Hands the icon-overlay switch (List/IconOverlay) to the icon thread.
    void SetIconOverlay(bool on);
    // Active pane: true; the colours follow (disabled panes show the local ones).
    void SetEnabled(bool on) { setEnabled(on); }

    // Colours.
    QColor ColorLine() const { return colorLine_; }
    QColor ColorVirtualLine() const { return colorVirtualLine_; }
    QColor ColorRemoteLine() const { return colorRemoteLine_; }
    QColor ColorBack() const { return colorBack_; }
    QColor ColorVirtualBack() const { return colorVirtualBack_; }
    QColor ColorRemoteBack() const { return colorRemoteBack_; }
    QColor ColorFont() const { return colorFont_; }
    QColor ColorSystemFont() const { return colorSystemFont_; }
    QColor ColorHiddenFont() const { return colorHiddenFont_; }
    QColor ColorReadOnlyFont() const { return colorReadOnlyFont_; }
    QColor ColorSelectedBack() const { return colorSelectedBack_; }
    QColor ColorSelectedFont() const { return colorSelectedFont_; }
    QColor DisabledColorFont() const { return disabledColorFont_; }
    QColor DisabledColorSelectedBack() const { return disabledColorSelectedBack_; }
    void SetColorLine(const QColor& c);
    void SetColorVirtualLine(const QColor& c);
    void SetColorRemoteLine(const QColor& c);
    void SetColorBack(const QColor& c);
    void SetColorVirtualBack(const QColor& c);
    void SetColorRemoteBack(const QColor& c);
    void SetColorFont(const QColor& c);
    void SetColorSystemFont(const QColor& c);
    void SetColorHiddenFont(const QColor& c);
    void SetColorReadOnlyFont(const QColor& c);
    void SetColorSelectedBack(const QColor& c);
    void SetColorSelectedFont(const QColor& c);
    void SetDisabledColorFont(const QColor& c);
    void SetDisabledColorSelectedBack(const QColor& c);
    // The colours drawing uses now (pane kind and enabled state folded in).
    struct CurrentColors {
        QColor line, back, font, systemFont, hiddenFont, readOnlyFont, selectedBack, selectedFont;
    };
    const CurrentColors& Current() const { return cur_; }

    // Column captions.
    QString HeaderNameFName() const { return capName_; }
    QString HeaderNameFSize() const { return capSize_; }
    QString HeaderNameFDate() const { return capDate_; }
    QString HeaderNameMetaMachine() const { return capMachine_; }
    QString HeaderNameMetaChar() const { return capChar_; }
    QString HeaderNameFMode() const { return capMode_; }
    QString HeaderNameFOwnerName() const { return capOwner_; }
    QString HeaderNameFGroupName() const { return capGroup_; }
    void SetHeaderNameFName(const QString& text);
    void SetHeaderNameFSize(const QString& text);
    void SetHeaderNameFDate(const QString& text);
    void SetHeaderNameMetaMachine(const QString& text);
    void SetHeaderNameMetaChar(const QString& text);
    void SetHeaderNameFMode(const QString& text);
    void SetHeaderNameFOwnerName(const QString& text);
    void SetHeaderNameFGroupName(const QString& text);

    // Glass look of the header.
    void EnableGlassHeader(const QColor& back, const QColor& font);
    void DisableGlassHeader();

    // Set by the main window from List/SelNoAutoUpdate and List/ForceUNCPath.
    bool SelNoAutoUpdate = false;
    bool ForceUNCPath = false;

    // Events.
    TFLVFileEvent OnSelect;
    TNotifyEvent OnCurPath;
    TFLVKeyEvent OnKeyDown;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

    // ---- Geometry and drawing ----
    THeaderControl* Header() const { return header_; }
    int RowHeight() const;
    // One line of text in the list's font, fallback fonts included.
    int TextHeight() const;
    // Rows below the text that only the cursor line uses.
    static constexpr int kCursorBand = 3;
    int HeaderHeight() const;
    int RowFromY(int x, int y);
    QRect GetRowRectFrom(int topIndex, int index) const;
    QRect GetRowRect(int index);
    QRect GetCursorRect();
    bool HasMetaColumns() const { return viewFields_ & (vfPEMachine | vfPEChar); }
    SCROLLINFO GetVScrollInfo(unsigned mask);
    int SetVScrollInfo(const SCROLLINFO& info, bool redraw);
    // Input entry points (the Qt event handlers call these).
    void KeyDown(int& key, Qt::KeyboardModifiers shift);
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void WMVScroll(int code);
    // Sections of the columns (null while a column is not shown).
    THeaderSection* NameSection() const { return secName_; }
    THeaderSection* SizeSection() const { return secSize_; }
    THeaderSection* DateSection() const { return secDate_; }
    THeaderSection* MachineSection() const { return secMachine_; }
    THeaderSection* ModeSection() const { return secMode_; }
    THeaderSection* OwnerSection() const { return secOwner_; }
    THeaderSection* GroupSection() const { return secGroup_; }
    void HeaderSectionClick(THeaderControl* header, THeaderSection* section);

    // ---- Threads (created with the view's first showing or listing) ----
    TWatchDirThread* WatchThread() const { return watch_.get(); }
    TGetIconInfoThread* IconThread() const { return iconThread_.get(); }
    TGetMetaInfoThread* MetaThread() const { return metaThread_.get(); }
    // Creates the threads when they do not exist yet.
    void HandleNeeded();
    // Replaces the executable-header reader of the metadata thread (tests);
    // takes effect when the thread is next made.
    void SetPEFileInfoReader(std::function<int(const QString&, QString&, QString&, platform::Event*)> reader)
    {
        peReader_ = std::move(reader);
    }

    // The watch: changes coalesced over 125 ms; file and folder names,
    // attributes, size and last write (the change-notification bits 0x1F).
    static constexpr unsigned kWatchQuietMs = 125;
    static constexpr std::uint32_t kWatchFilter = 0x1F;

protected:
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

    // Paints every row that intersects rect (rect.top moves down as it goes).
    virtual void DrawItem(QPainter& p, QRect& rect);
    // The refresh message; while a library works for the window it waits
    // for the work's end (foundation/ListingHold.h).
    virtual void WMDirChanged(int wParam);
    virtual void WMInfoArrived(int wParam);
    void Resize();

private:
    void BuildSortImages();
    void ApplyCurrentColors();
    void SyncOpaquePaint();
    void FontChanged();
    mutable int textHeight_ = 0;
    void ClearJobs();
    unsigned PageRows() const;
    void DrawCursorLine(QPainter& p, const QRect& row);
    void UpdateOverlapHint(const QRect& row);
    void DrawRow(QPainter& p, const FileData& e, int index, int top, int rowHeight, int dotsWidth);
    void DrawIcon(QPainter& p, const QRect& square, int icon, std::uint32_t style, const QColor& back);
    void DrawGlassSection(THeaderControl* header, QPainter& p, THeaderSection* section, const QRect& rect,
                          bool pressed);
    void RepaintRow(int index);
    void SetColumn(THeaderSection*& section, bool show, const QString& caption, int before);
    void AddToTotals(const FileData& e, bool add);
    // Gives every entry but the ".." row (filesOnly: every folder) the
    // selection next(old) and counts the totals again (filesOnly: the file
    // totals only).
    template <class Next>
    void ReselectAll(bool filesOnly, Next next);
    void HandOutJobs(bool local);
    void SetListingTraits(const ListingTraits& traits);
    // Makes place, of source, the pane's place: its traits and watch, no
    // entries, no selection, no jobs. False when the place cannot be watched.
    bool TakePlace(const ListingSource& source, ListingPlace place);
    QString JoinInner(const QString& name) const;
    QColor SourceLine() const;
    QColor SourceBack() const;
    // The source of a kind; throws the refusal of a path none serves.
    ListingSource& SourceOf(ListingKind kind, const QString& path) const;
    ListingSource& SourceFor(const QString& path) const;
    // Every source but the one that lists now: the pane left their places.
    void LeaveSourcesBut(const ListingSource* current) noexcept;

    // Entries in listing order and the display order over them.
    std::vector<FileData> entries_;
    std::vector<FileData*> order_;
    int cursor_ = 0;
    FileSortType sorted_ = fstNone;
    int selFileCount_ = 0;
    int selDirCount_ = 0;
    std::uint64_t selFileBytes_ = 0;
    std::uint64_t selDirBytes_ = 0;
    bool listingComplete_ = true;
    bool forcedRefresh_ = false; // the next WMDirChanged lists whatever is selected
    // A listing is under way: one that reads behind a progress window (a
    // large archive) lets events in meanwhile.
    bool listing_ = false;

    ListingPlace place_;
    ListingTraits traits_;
    // The sources by kind, which the pane frame and tests may replace.
    std::map<ListingKind, std::shared_ptr<ListingSource>> sources_;

    bool drawImage_ = false;
    bool iconDraft_ = false;
    int viewFields_ = -1;
    bool vScrollBarVisible_ = true;
    TBorderStyle borderStyle_ = bsSingle;

    QColor colorLine_, colorVirtualLine_, colorRemoteLine_, colorBack_, colorVirtualBack_, colorRemoteBack_;
    QColor colorFont_, colorSystemFont_, colorHiddenFont_, colorReadOnlyFont_, colorSelectedBack_,
        colorSelectedFont_, disabledColorFont_, disabledColorSelectedBack_;
    CurrentColors cur_;
    bool glass_ = false;
    QColor glassBackColor_, glassFontColor_;

    THeaderControl* header_ = nullptr;
    THeaderSection* secMachine_ = nullptr;
    THeaderSection* secChar_ = nullptr;
    THeaderSection* secName_ = nullptr;
    THeaderSection* secSize_ = nullptr;
    THeaderSection* secDate_ = nullptr;
    THeaderSection* secMode_ = nullptr;
    THeaderSection* secOwner_ = nullptr;
    THeaderSection* secGroup_ = nullptr;
    QString capMachine_, capChar_, capName_, capSize_, capDate_, capMode_, capOwner_, capGroup_;

    QLabel* hint_ = nullptr;
    SCROLLINFO scroll_;
    int lastScrollPos_ = 0;
    int thumbTarget_ = 0;
    bool thumbJump_ = false;
    bool pullCursorOnScroll_ = true; // off while the code itself sets the range
    bool inVScroll_ = false;

    std::function<int(const QString&, QString&, QString&, platform::Event*)> peReader_;
    std::unique_ptr<TWatchDirThread> watch_;
    std::unique_ptr<TGetIconInfoThread> iconThread_;
    std::unique_ptr<TGetMetaInfoThread> metaThread_;
};

} // namespace kelnor
