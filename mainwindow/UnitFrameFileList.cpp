#include "mainwindow/UnitFrameFileList.h"

#include "archive/ArchiveListing.h"
#include "archive/ArchiverFactory.h"
#include "ftp/FtpPaneListing.h"
#include "ftp/forms/UnitFtpConnect.h"

#include "filelist/FileListView.h"
#include "filelist/core/FormatFileSize.h"
#include "foundation/widgets/ColorPaint.h"
#include "foundation/Config1.h"
#include "foundation/Config2.h"
#include "foundation/DelimitedText.h"
#include "foundation/widgets/GlassForms.h"
#include "mainwindow/StatusPanel.h"

#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStorageInfo>
#include <QVBoxLayout>

using kelnor::FormatFileSize;
using kelnor::TFileListView;

QString DiskSpaceText(quint64 total, quint64 free)
{
    const quint64 used = total >= free ? total - free : 0;
    QString text = QStringLiteral("   ") + FormatFileSize(used) + QStringLiteral("B/") + FormatFileSize(total) +
                   QStringLiteral("B Used   ") + FormatFileSize(free) + QStringLiteral("B");
    if (total != 0)
        text += QStringLiteral("(%1%) Free").arg(free * 100 / total);
    else
        text += QStringLiteral(" Free");
    return text;
}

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
    FileList->OnSelect = [this](TFileListView*, kelnor::FileData*) { FileListSelect(); };
    FileList->OnCurPath = [this](TFileListView*) { FileListCurPath(); };
    FileList->OnDblClick = [this](TFileListView*) {
        if (OnOpen)
            OnOpen();
    };
    // Folders inside an archive come from the archiver that accepts it.
    archiveListing_ = std::make_shared<TArchiveListing>();
    archiveListing_->Window = this;
    FileList->SetListingSource(kelnor::pkArchive, archiveListing_);
    // FTP folders come through the pane's connection.
    ftpListing_ = std::make_shared<TFtpPaneListing>(
        FtpConnection,
        [this](const QString& host, int port, const QString& user, const QString& path, FtpConnectSettings& s) {
            ftpConnectionSite_ = pickedFtpSite_;
            return AskFtpConnect(nullptr, host, port, user, path, s, pickedFtpSite_);
        });
    FileList->SetListingSource(kelnor::pkRemote, ftpListing_);
    FileList->setContextMenuPolicy(Qt::ActionsContextMenu);
    FileList->addActions(contextActions);
    layout->addWidget(FileList, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(QFontMetrics(StatusBar1->font()).height() + 8);
    for (int i = 0; i < 2; ++i) {
        panels_[i] = new TStatusPanel(this);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    }
    panels_[StatusOnline]->setFixedWidth(60);
    StatusBar1->addWidget(panels_[StatusLocation], 1);
    StatusBar1->addPermanentWidget(panels_[StatusOnline]);
    layout->addWidget(StatusBar1);

    activeColor_ = palette().color(QPalette::Highlight);
    activeFontColor_ = palette().color(QPalette::HighlightedText);
    inactiveColor_ = palette().color(QPalette::Mid);
    inactiveFontColor_ = palette().color(QPalette::Text);
}

TFrameFileList::~TFrameFileList() { DropFtpConnection(); }

void TFrameFileList::DropFtpConnection() { FtpConnection.reset(); }

void TFrameFileList::GoToFtpSite(int site, const QString& address)
{
    if (site != ftpConnectionSite_)
        DropFtpConnection();
    pickedFtpSite_ = site;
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
        if (c.GetListFontSize() > 0)
            f.setPointSize(c.GetListFontSize());
        setFont(f);
        LabelPath->setFont(QFont());

        const bool glass = c.GetGlassMode();
        // The see-through colour paints nothing, so the glass behind shows.
        const QColor see = Qt::transparent;
        auto q = [](TColor colour) { return ColorToQColor(colour); };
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
        activeColor_ = palette().color(QPalette::Highlight);
        activeFontColor_ = palette().color(QPalette::HighlightedText);
        inactiveColor_ = boost ? see : palette().color(QPalette::Mid);
        inactiveFontColor_ = boost ? QColor(Qt::white) : palette().color(QPalette::Text);
        if (boost) {
            FileList->EnableGlassHeader(see, Qt::white);
            FileList->SetBorderStyle(TFileListView::bsNone);
            if (c.GetGlassBoostScrollBarHide())
                FileList->SetVScrollBarVisible(false);
        } else {
            FileList->DisableGlassHeader();
        }
        SetGlassBackground(FileList, glass ? GlassKeyColor() : ColorToQColor(c.GetListColorBack()));
        SetGlassBackground(StatusBar1, boost ? GlassKeyColor() : palette().color(QPalette::Button));
        for (TStatusPanel* p : panels_) {
            p->Background = boost ? GlassKeyColor() : palette().color(QPalette::Button);
            p->FontColor = boost ? QColor(Qt::white) : palette().color(QPalette::ButtonText);
            p->update();
        }

        FileList->SetDrawImage(c.GetListDrawImage());
        FileList->SetOverlap(c.GetListOverlap());
        FileList->SetIconOverlay(c.GetListIconOverlay());
        FileList->SetIconDraft(c.GetListIconDraft());
        FileList->SelNoAutoUpdate = c.GetListSelNoAutoUpdate();
        FileList->ForceUNCPath = c.GetListForceUNCPath();
        FileList->SetViewFields(kelnor::vfName | (c.GetListFieldFSize() ? kelnor::vfSize : 0) |
                                (c.GetListFieldFDate() ? kelnor::vfDate : 0) |
                                (c.GetListFieldFMode() ? kelnor::vfMode : 0) |
                                (c.GetListFieldFOwnerName() ? kelnor::vfOwner : 0) |
                                (c.GetListFieldFGroupName() ? kelnor::vfGroup : 0) |
                                (c.GetListFieldMetaMachine() ? kelnor::vfPEMachine : 0) |
                                (c.GetListFieldMetaChar() ? kelnor::vfPEChar : 0));
        FileList->MetaPEFmtExt = SplitDelimitedText(c.GetListMetaPEFmtExt(), u';');
    }
    if (loadPath)
        LabelPath->setText(Config2()->GetPath(objectName(), DefaultFolder + QLatin1Char('*')));
}

void TFrameFileList::SaveState(bool save)
{
    if (save)
        Config2()->SetPath(objectName(), FileList->GetPath());
}

void TFrameFileList::UpdateDiskStatus()
{
    const TFileListView* v = FileList;
    if (v->SelFileCount() + v->SelDirCount() != 0) {
        SetStatusText(StatusLocation, QStringLiteral("Selected: %1Directory  %2Files  %3bytes ")
                             .arg(v->SelDirCount())
                             .arg(v->SelFileCount())
                             .arg(FormatFileSize(v->SelFileBytes() + v->SelDirBytes())));
        return;
    }
    if (v->PaneKind() == kelnor::pkRemote) {
        SetStatusText(StatusLocation, QStringLiteral("Remote: (") + v->Place().scheme + QStringLiteral(") ") + v->Place().host +
                             QLatin1Char(' ') + v->Place().user);
        return;
    }
    if (v->PaneKind() == kelnor::pkArchive) {
        SetStatusText(StatusLocation, QStringLiteral("Archive: (") + v->Place().archiverName + QStringLiteral(") ") +
                                          QFileInfo(v->Place().archiveFile).fileName() + QLatin1Char(' ') +
                                          ArchiveDetail());
        return;
    }
    QString text = QStringLiteral("Disk:");
    const QStorageInfo storage(v->GetFolder());
    if (storage.isValid() && storage.isReady()) {
        text += QStringLiteral(" [") + storage.rootPath() + QStringLiteral("](") +
                QString::fromUtf8(storage.fileSystemType()) + QLatin1Char(')');
        text += DiskSpaceText(quint64(storage.bytesTotal()), quint64(storage.bytesFree()));
    }
    SetStatusText(StatusLocation, text);
}

QString TFrameFileList::ArchiveDetail() const
{
    const TFileListView* v = FileList;
    // The listing read it while the archive was open; a pane that took
    // another's listing opens the archive again.
    QString detail;
    if (archiveListing_->LastDetail(v->Place().archiveFile, detail))
        return detail;
    try {
        const TConfig1* config = Config1();
        const ArchiverSetting s = config != nullptr ? config->GetArchiverSetting(v->Place().archiverName)
                                                    : GetDefaultArchiverSetting(v->Place().archiverName);
        const std::unique_ptr<TArchiver> a = CreateArchiverDll(v->Place().archiverName, s.Path);
        return a ? ArchiveStatusDetail(*a, const_cast<TFrameFileList*>(this), v->Place().archiveFile) : QString();
    } catch (const std::exception&) {
        // A library that does not load gives no detail; the listing itself
        // reported it.
        return QString();
    }
}

bool TFrameFileList::FtpOnline() const
{
    if (!FtpConnection) return false;
    // A worker sharing the session holds its lock and owns the socket
    // meanwhile: the connection is in use, so it is on line.
    std::unique_lock<std::mutex> session(FtpConnection->SessionMutex(), std::try_to_lock);
    return !session.owns_lock() || FtpConnection->Connected();
}

void TFrameFileList::UpdateOnlineState()
{
    if (FileList->PaneKind() == kelnor::pkRemote)
        SetStatusText(StatusOnline, FtpOnline() ? QStringLiteral("ON line") : QStringLiteral("OFF line"));
    else
        SetStatusText(StatusOnline, QString());
}

void TFrameFileList::SyncTo(TFrameFileList* other)
{
    DropFtpConnection();
    LabelPath->setText(other->LabelPath->text());
    FileList->AssignFrom(other->FileList);
    SetStatusText(StatusLocation, other->StatusText(StatusLocation));
    if (OnPathChanged)
        OnPathChanged(this);
}

void TFrameFileList::SetActive(bool active)
{
    if (active_ == active)
        return;
    active_ = active;
    setEnabled(active);
    FileList->setEnabled(active);
    QPalette p = LabelPath->palette();
    p.setColor(QPalette::Window, active ? activeColor_ : inactiveColor_);
    p.setColor(QPalette::WindowText, active ? activeFontColor_ : inactiveFontColor_);
    LabelPath->setPalette(p);
    if (active && parentWidget() && parentWidget()->isEnabled())
        FileList->setFocus();
}

void TFrameFileList::FileListCurPath()
{
    if (FileList->PaneKind() != kelnor::pkRemote)
        DropFtpConnection();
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
    if (OnSelectionChanged)
        OnSelectionChanged(FileList->SelFileCount() + FileList->SelDirCount() != 0);
}
