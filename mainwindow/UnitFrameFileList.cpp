/*
 * One file pane: a path label on top, the file list in the middle and a two-panel status bar
 * below. The list's callbacks lead to FileListCurPath and FileListSelect. These refresh the label
 * and the status text, then pass the change on through the OnPushPathHistory, OnPathChanged and
 * OnSelectionChanged hooks when they are set. Settings arrive through ApplyConfig, and the saved
 * path through Config2 keyed by the frame's object name. SetActive switches the pane between
 * enabled with a highlighted path bar and disabled.
 */
#include "mainwindow/UnitFrameFileList.h"

#include "archive/ArchiveListing.h"
#include "ftp/FtpPaneListing.h"
#include "ftp/forms/UnitFtpConnect.h"

#include "filelist/FileListView.h"
#include "filelist/core/FormatFileSize.h"
#include "filelist/core/ListingSource.h"
#include "foundation/widgets/ColorPaint.h"
#include "foundation/Config1.h"
#include "foundation/Config2.h"
#include "foundation/DelimitedText.h"
#include "foundation/widgets/GlassForms.h"
#include "mainwindow/StatusPanel.h"

#include <QLabel>
#include <QScopeGuard>
#include <QStatusBar>
#include <QVBoxLayout>

using kelnor::FormatFileSize;
using kelnor::TFileListView;

TFrameFileList::TFrameFileList(QWidget* parent, const QList<QAction*>& contextActions) : QFrame(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    LabelPath = new QLabel(QStringLiteral("path"), this);
    LabelPath->setObjectName(QStringLiteral("LabelPath"));
    LabelPath->setAutoFillBackground(true);
    LabelPath->setFrameShape(QFrame::Panel);
    LabelPath->setFrameShadow(QFrame::Sunken);
    // The path is clipped where the pane is narrower: a long one (any
    // folder's name, a temporary folder's random one) must not hold the
    // window wider than the size it was given.
    LabelPath->setSizePolicy(QSizePolicy::Ignored, LabelPath->sizePolicy().verticalPolicy());
    layout->addWidget(LabelPath);

    FileList = new TFileListView(this);
    FileList->setObjectName(QStringLiteral("FileList"));
    FileList->setFocusPolicy(Qt::StrongFocus);
    FileList->SetDrawImage(true);
    FileList->SetHeaderNameFName(TConfig1::GetHeaderNameFName());
    FileList->SetHeaderNameFSize(TConfig1::GetHeaderNameFSize());
    FileList->SetHeaderNameFDate(TConfig1::GetHeaderNameFDate());
    FileList->SetHeaderNameMetaMachine(TConfig1::GetHeaderNameMetaMachine());
    FileList->SetHeaderNameMetaChar(TConfig1::GetHeaderNameMetaChar());
    FileList->SetHeaderNameFMode(TConfig1::GetHeaderNameFMode());
    FileList->SetHeaderNameFOwnerName(TConfig1::GetHeaderNameFOwnerName());
    FileList->SetHeaderNameFGroupName(TConfig1::GetHeaderNameFGroupName());
    // The list reports through these three hooks; a double-click does nothing unless OnOpen is
    // set.
    FileList->OnSelect = [this](TFileListView*, kelnor::FileData*) { FileListSelect(); };
    FileList->OnCurPath = [this](TFileListView*) { FileListCurPath(); };
    FileList->OnDblClick = [this](TFileListView*) {
        if (OnOpen)
            OnOpen();
    };
    // Folders inside an archive come from the archiver that accepts it.
    archiveListing_ = std::make_shared<TArchiveListing>();
    archiveListing_->Window = this;
    FileList->SetListingSource(archiveListing_);
    // FTP folders come through the pane's connection, which their source holds.
    // A site picked in the go-to dialog comes first, then the one the pane's
    // connection to this address was made with.
    ftpListing_ = std::make_shared<TFtpPaneListing>([this](const QString& host, int port, const QString& user,
                                                           const QString& path, int site, FtpConnectSettings& s) {
        // During GoToFtpSite, pickedFtpSite_ holds the site chosen in the go-to dialog and wins
        // over the site the source passes. At -1, the source's site is used.
        return AskFtpConnect(nullptr, host, port, user, path, s, pickedFtpSite_ >= 0 ? pickedFtpSite_ : site);
    });
    FileList->SetListingSource(ftpListing_);
    FileList->setContextMenuPolicy(Qt::ActionsContextMenu);
    FileList->addActions(contextActions);
    layout->addWidget(FileList, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    // A fixed height of the font's line height plus 8 pixels.
    StatusBar1->setFixedHeight(QFontMetrics(StatusBar1->font()).height() + 8);
    for (int i = 0; i < 2; ++i) {
        panels_[i] = new TStatusPanel(this);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    }
    // The online panel is a fixed 60 pixels at the right edge; the location panel takes the
    // stretch.
    panels_[StatusOnline]->setFixedWidth(60);
    StatusBar1->addWidget(panels_[StatusLocation], 1);
    StatusBar1->addPermanentWidget(panels_[StatusOnline]);
    layout->addWidget(StatusBar1);

    // Starting colours from the palette, used until ApplyConfig replaces them.
    activeColor_ = palette().color(QPalette::Highlight);
    activeFontColor_ = palette().color(QPalette::HighlightedText);
    inactiveColor_ = palette().color(QPalette::Mid);
    inactiveFontColor_ = palette().color(QPalette::Text);
}

TFrameFileList::~TFrameFileList() = default;

void TFrameFileList::GoToFtpSite(int site, const QString& address)
{
    // A site other than the open connection's drops that connection first, so SetPath connects
    // again with the picked site.
    if (site != ftpListing_->ConnectionSite())
        ftpListing_->DropFtpConnection();
    pickedFtpSite_ = site;
    // The guard resets the pick to -1 when this returns, also when SetPath throws, so later
    // connections use their own site again.
    const auto done = qScopeGuard([this] { pickedFtpSite_ = -1; });
    FileList->SetPath(address);
}

QString TFrameFileList::StatusText(int panel) const { return panels_[panel]->text(); }

void TFrameFileList::SetStatusText(int panel, const QString& text) { panels_[panel]->setText(text); }

void TFrameFileList::ApplyConfig(bool apply, bool loadPath)
{
    if (apply) {
        const TConfig1& c = *Config1();
        QFont f = font();
        f.setFamily(c.GetListFontName());
        // A list font size of 0 or less keeps the current point size. The path label gets the
        // default font, so it does not follow the list font.
        if (c.GetListFontSize() > 0)
            f.setPointSize(c.GetListFontSize());
        setFont(f);
        LabelPath->setFont(QFont());

        const bool glass = c.GetGlassMode();
        // The see-through colour paints nothing, so the glass behind shows.
        const QColor see = Qt::transparent;
        auto q = [](TColor colour) { return ColorToQColor(colour); };
        // In glass mode, each colour comes from the Glass variant of its setting and the three
        // background colours become transparent. Otherwise the normal settings are converted with
        // ColorToQColor.
        FileList->SetColorLine(q(glass ? c.GetListGlassColorLine() : c.GetListColorLine()));
        FileList->SetColorBack(glass ? see : q(c.GetListColorBack()));
        FileList->SetColorFont(q(glass ? c.GetListGlassColorFont() : c.GetListColorFont()));
        FileList->SetColorSystemFont(q(glass ? c.GetListGlassColorSystemFont() : c.GetListColorSystemFont()));
        FileList->SetColorHiddenFont(q(glass ? c.GetListGlassColorHiddenFont() : c.GetListColorHiddenFont()));
        FileList->SetColorReadOnlyFont(q(glass ? c.GetListGlassColorReadOnlyFont() : c.GetListColorReadOnlyFont()));
        FileList->SetColorSelectedBack(q(glass ? c.GetListGlassColorSelectedBack() : c.GetListColorSelectedBack()));
        FileList->SetColorSelectedFont(q(glass ? c.GetListGlassColorSelectedFont() : c.GetListColorSelectedFont()));
        FileList->SetDisabledColorFont(glass ? QColor(0xC0, 0xC0, 0xC0) : QColor(0x80, 0x80, 0x80));
        FileList->SetDisabledColorSelectedBack(QColor(0x80, 0x80, 0x80));
        FileList->SetColorVirtualLine(q(glass ? c.GetListGlassColorVirtualLine() : c.GetListColorVirtualLine()));
        FileList->SetColorVirtualBack(glass ? see : q(c.GetListColorVirtualBack()));
        FileList->SetColorRemoteLine(q(glass ? c.GetListGlassColorRemoteLine() : c.GetListColorRemoteLine()));
        FileList->SetColorRemoteBack(glass ? see : q(c.GetListColorRemoteBack()));

        const bool boost = glass && c.GetGlassBoost();
        // The colours of an enabled, active window, whatever state the frame
        // is in now: an inactive pane is disabled, and a settings change
        // applied to it must not take the greyed-out colours.
        const QPalette normal = palette();
        const auto colour = [&normal](QPalette::ColorRole role) { return normal.color(QPalette::Active, role); };
        activeColor_ = colour(QPalette::Highlight);
        activeFontColor_ = colour(QPalette::HighlightedText);
        // Boost works only in glass mode. It makes the inactive path bar transparent with white
        // text, and gives the header, status bar and panels the key colour with white text.
        inactiveColor_ = boost ? see : colour(QPalette::Mid);
        inactiveFontColor_ = boost ? QColor(Qt::white) : colour(QPalette::Text);
        PaintPathBar();
        if (boost) {
            FileList->EnableGlassHeader(see, Qt::white);
            FileList->SetBorderStyle(TFileListView::bsNone);
            if (c.GetGlassBoostScrollBarHide())
                FileList->SetVScrollBarVisible(false);
        } else {
            FileList->DisableGlassHeader();
        }
        SetGlassBackground(FileList, glass ? GlassKeyColor() : ColorToQColor(c.GetListColorBack()));
        SetGlassBackground(StatusBar1, boost ? GlassKeyColor() : colour(QPalette::Button));
        for (TStatusPanel* p : panels_) {
            p->Background = boost ? GlassKeyColor() : colour(QPalette::Button);
            p->FontColor = boost ? QColor(Qt::white) : colour(QPalette::ButtonText);
            p->update();
        }

        FileList->SetDrawImage(c.GetListDrawImage());
        FileList->SetOverlap(c.GetListOverlap());
        FileList->SetIconOverlay(c.GetListIconOverlay());
        FileList->SetIconDraft(c.GetListIconDraft());
        FileList->SelNoAutoUpdate = c.GetListSelNoAutoUpdate();
        FileList->ForceUNCPath = c.GetListForceUNCPath();
        // Name is always shown, and each field setting adds its flag. With only size and date
        // turned on, the mask is vfName | vfSize | vfDate.
        FileList->SetViewFields(kelnor::vfName | (c.GetListFieldFSize() ? kelnor::vfSize : 0) |
                                (c.GetListFieldFDate() ? kelnor::vfDate : 0) |
                                (c.GetListFieldFMode() ? kelnor::vfMode : 0) |
                                (c.GetListFieldFOwnerName() ? kelnor::vfOwner : 0) |
                                (c.GetListFieldFGroupName() ? kelnor::vfGroup : 0) |
                                (c.GetListFieldMetaMachine() ? kelnor::vfPEMachine : 0) |
                                (c.GetListFieldMetaChar() ? kelnor::vfPEChar : 0));
        // The setting is one ';'-separated string, split into the list of extensions.
        FileList->MetaPEFmtExt = SplitDelimitedText(c.GetListMetaPEFmtExt(), u';');
    }
    // The stored path is read under the frame's object name, with DefaultFolder plus '*' as the
    // default. It only fills the label; the list is not moved here.
    if (loadPath)
        LabelPath->setText(Config2()->GetPath(objectName(), DefaultFolder + QLatin1Char('*'), kelnor::PlaceOnDisk));
}

void TFrameFileList::SaveState(bool save)
{
    // Written under the frame's object name, the same key ApplyConfig reads with loadPath.
    if (save)
        Config2()->SetPath(objectName(), FileList->GetPath());
}

void TFrameFileList::UpdateDiskStatus()
{
    const TFileListView* v = FileList;
    // With anything selected, the location panel shows counts and the summed file and folder
    // bytes: 2 folders and 3 files give "Selected: 2Directory  3Files  <size>bytes ". With nothing
    // selected, it shows the listing source's text for the current place.
    if (v->SelFileCount() + v->SelDirCount() != 0) {
        SetStatusText(StatusLocation, QStringLiteral("Selected: %1Directory  %2Files  %3bytes ")
                             .arg(v->SelDirCount())
                             .arg(v->SelFileCount())
                             .arg(FormatFileSize(v->SelFileBytes() + v->SelDirBytes())));
        return;
    }
    SetStatusText(StatusLocation, v->Source().StatusText(v->Place()));
}

void TFrameFileList::UpdateOnlineState()
{
    const std::optional<bool> online = FileList->Source().Online();
    // Online() has three states: no value leaves the panel empty, and true or false picks one of
    // the two texts.
    SetStatusText(StatusOnline, !online ? QString() : *online ? QStringLiteral("ON line") : QStringLiteral("OFF line"));
}

void TFrameFileList::SyncTo(TFrameFileList* other)
{
    // Copies the path label, the list and the location text from the other frame; the online panel
    // is left unchanged. OnPathChanged then reports the new path.
    LabelPath->setText(other->LabelPath->text());
    FileList->AssignFrom(other->FileList);
    SetStatusText(StatusLocation, other->StatusText(StatusLocation));
    if (OnPathChanged)
        OnPathChanged(this);
}

void TFrameFileList::SetActive(bool active)
{
    // Repeated calls with the same state return at once, so focus is not taken again.
    if (active_ == active)
        return;
    active_ = active;
    // An inactive pane is disabled as a whole, and the path bar is repainted with the matching
    // colours. Focus moves to the list only while the parent is enabled.
    setEnabled(active);
    FileList->setEnabled(active);
    PaintPathBar();
    if (active && parentWidget() && parentWidget()->isEnabled())
        FileList->setFocus();
}

void TFrameFileList::PaintPathBar()
{
    QPalette p = LabelPath->palette();
    p.setColor(QPalette::Window, active_ ? activeColor_ : inactiveColor_);
    p.setColor(QPalette::WindowText, active_ ? activeFontColor_ : inactiveFontColor_);
    LabelPath->setPalette(p);
}

void TFrameFileList::FileListCurPath()
{
    // The label is set first, then the history hook gets the new path, then the status text is
    // refreshed. OnPathChanged comes last, once everything it may read is current.
    LabelPath->setText(FileList->GetPath());
    if (OnPushPathHistory)
        OnPushPathHistory(FileList->GetPath());
    UpdateDiskStatus();
    if (OnPathChanged)
        OnPathChanged(this);
}

void TFrameFileList::FileListSelect()
{
    UpdateDiskStatus();
    // Only whether anything is selected is passed on, not the counts.
    if (OnSelectionChanged)
        OnSelectionChanged(FileList->SelFileCount() + FileList->SelDirCount() != 0);
}
