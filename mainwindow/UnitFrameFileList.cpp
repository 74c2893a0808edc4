#include "mainwindow/UnitFrameFileList.h"

#include "mainwindow/GlassForms.h"
#include "mainwindow/UnitMain.h"
#include "platform/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QStorageInfo>
#include <QVBoxLayout>

QString FormatFileSizeText(quint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes);
    static const char units[] = "KMGTPE";
    int unit = 0;
    quint64 value = bytes;
    quint64 rest = 0;
    while (value >= 1024 * 1024 && unit < 5) {
        value /= 1024;
        ++unit;
    }
    rest = value % 1024;
    value /= 1024;
    return QStringLiteral("%1.%2%3").arg(value).arg(rest * 1000 / 1024, 3, 10, QLatin1Char('0')).arg(QLatin1Char(units[unit]));
}

QString DiskSpaceText(quint64 total, quint64 free)
{
    const quint64 used = total >= free ? total - free : 0;
    QString text = QStringLiteral("   ") + FormatFileSizeText(used) + QStringLiteral("B/") + FormatFileSizeText(total) +
                   QStringLiteral("B Used   ") + FormatFileSizeText(free) + QStringLiteral("B");
    if (total != 0)
        text += QStringLiteral("(%1%) Free").arg(free * 100 / total);
    else
        text += QStringLiteral(" Free");
    return text;
}

// ---- view stand-in ----

ViewSeam::ViewSeam(TFrameFileList* frame) : QWidget(frame), frame_(frame)
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
}

void ViewSeam::SetPath(const QString& location)
{
    QString folder = location;
    if (folder.endsWith(QLatin1Char('*')))
        folder.chop(1);
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QFileInfo info(folder);
    if (!info.isDir())
        throw Exception(QStringLiteral("フォルダが見つかりません: ") + folder);
    QDir dir(folder);
    entries_ = dir.entryList(QDir::AllEntries | QDir::NoDot | QDir::Hidden, QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
    Path = location;
    Folder = info.absoluteFilePath();
    PaneKind = 0;
    SelFileCount = SelDirCount = 0;
    update();
    frame_->FileListCurPath();
}

QString ViewSeam::GetFolderTitle() const
{
    if (Folder == QLatin1String("/"))
        return Folder;
    return QFileInfo(Folder).fileName();
}

void ViewSeam::RequestRefresh(bool)
{
    ++RefreshCount;
}

void ViewSeam::AssignFrom(const ViewSeam* other)
{
    Path = other->Path;
    Folder = other->Folder;
    PaneKind = other->PaneKind;
    entries_ = other->entries_;
    update();
}

void ViewSeam::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int h = fontMetrics().height() + 2;
    int y = h;
    p.setPen(isEnabled() ? palette().color(QPalette::Text) : QColor(0x80, 0x80, 0x80));
    for (const QString& e : entries_) {
        if (y > height())
            break;
        p.drawText(4, y, e);
        y += h;
    }
}

// ---- frame ----

TFrameFileList::TFrameFileList(TFormMain* main, QWidget* parent) : QFrame(parent), main_(main)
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
    FileList = new ViewSeam(this);
    layout->addWidget(FileList, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(19);
    for (int i = 0; i < 2; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    }
    panels_[1]->setFixedWidth(60);
    StatusBar1->addWidget(panels_[0], 1);
    StatusBar1->addPermanentWidget(panels_[1]);
    layout->addWidget(StatusBar1);
    activeColor_ = palette().color(QPalette::Highlight);
    activeFontColor_ = palette().color(QPalette::HighlightedText);
    inactiveColor_ = palette().color(QPalette::Mid);
    inactiveFontColor_ = palette().color(QPalette::Text);
}

TFrameFileList::~TFrameFileList() = default;

QString TFrameFileList::StatusText(int panel) const { return panels_[panel]->text(); }

void TFrameFileList::SetStatusText(int panel, const QString& text) { panels_[panel]->setText(text); }

void TFrameFileList::ApplyConfig(bool apply, bool loadPath)
{
    if (apply) {
        const auto& cfg = main_->Config1();
        QFont f = font();
        f.setFamily(cfg.GetListFontName());
        f.setPointSize(cfg.GetListFontSize());
        FileList->setFont(f);
        const bool glass = cfg.GetGlassMode();
        const bool boost = glass && cfg.GetGlassBoost();
        activeColor_ = palette().color(QPalette::Highlight);
        activeFontColor_ = palette().color(QPalette::HighlightedText);
        inactiveColor_ = boost ? GlassKeyColor() : palette().color(QPalette::Mid);
        inactiveFontColor_ = boost ? QColor(Qt::white) : palette().color(QPalette::Text);
        QPalette vp = FileList->palette();
        if (glass)
            vp.setColor(QPalette::Text, Qt::white);
        FileList->setPalette(vp);
    }
    if (loadPath)
        LabelPath->setText(main_->Config2().GetPath(objectName(), main_->ProgramFolder() + QLatin1Char('*')));
}


void TFrameFileList::SaveState(bool save)
{
    if (save)
        main_->Config2().SetPath(objectName(), FileList->Path);
}

void TFrameFileList::UpdateDiskStatus()
{
    const ViewSeam* v = FileList;
    if (v->SelFileCount + v->SelDirCount != 0) {
        SetStatusText(0, QStringLiteral("Selected: %1Directory  %2Files  %3bytes ")
                             .arg(v->SelDirCount)
                             .arg(v->SelFileCount)
                             .arg(FormatFileSizeText(v->SelFileBytes + v->SelDirBytes)));
        return;
    }
    if (v->PaneKind == 2) {
        SetStatusText(0, QStringLiteral("Remote: (") + v->RemoteScheme + QStringLiteral(") ") + v->RemoteHost +
                             QLatin1Char(' ') + v->RemoteUser);
        return;
    }
    if (v->PaneKind == 1) {
        SetStatusText(0, QStringLiteral("Archive: (") + v->ArchiverName + QStringLiteral(") ") +
                             QFileInfo(v->ArchiveFile).fileName() + QLatin1Char(' '));
        return;
    }
    QString text = QStringLiteral("Disk:");
    const QStorageInfo storage(v->Folder);
    if (storage.isValid()) {
        text += QStringLiteral(" [") + storage.rootPath() + QStringLiteral("](") +
                QString::fromUtf8(storage.fileSystemType()) + QLatin1Char(')');
        text += DiskSpaceText(quint64(storage.bytesTotal()), quint64(storage.bytesFree()));
    }
    SetStatusText(0, text);
}

void TFrameFileList::UpdateOnlineState()
{
    if (FileList->PaneKind == 2)
        SetStatusText(1, FtpConnection ? QStringLiteral("ON line") : QStringLiteral("OFF line"));
    else
        SetStatusText(1, QString());
}

void TFrameFileList::SyncTo(TFrameFileList* other)
{
    FtpConnection = nullptr;
    LabelPath->setText(other->LabelPath->text());
    FileList->AssignFrom(other->FileList);
    SetStatusText(0, other->StatusText(0));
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
    if (FileList->PaneKind != 2)
        FtpConnection = nullptr;
    LabelPath->setText(FileList->Path);
    main_->AddPathHistory(FileList->Path);
    UpdateDiskStatus();
    if (OnPathChanged)
        OnPathChanged(this);
}

void TFrameFileList::FileListSelect()
{
    UpdateDiskStatus();
    main_->SetFileActionsEnabled(FileList->SelFileCount + FileList->SelDirCount != 0);
}
