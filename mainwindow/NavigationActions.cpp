#include "mainwindow/NavigationActions.h"

#include "viewers/SpiBitmap.h"
#include "filelist/FileListView.h"
#include "filelist/core/ListingSource.h"
#include "foundation/Config1.h"
#include "foundation/Messages.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"
#include "mainwindow/ActionDialogs.h"
#include "mainwindow/UnitFrameFileList.h"
#include "mainwindow/VeskAction.h"
#include "platform/Exception.h"
#include "platform/OpenForReading.h"

#include <QImageReader>

#include <cerrno>

using kelnor::TFileListView;

namespace {

bool HasExtension(const QStringList& list, const QString& ext)
{
    return !ext.isEmpty() && list.contains(ext, Qt::CaseInsensitive);
}

// The extensions the picture viewer reads: Qt's image formats and those of
// the loaded picture plug-ins.
QStringList PictureExtensionList()
{
    QStringList list;
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        list << QLatin1Char('.') + QString::fromLatin1(f);
    for (const SpiFileFormat& f : SpiFileFormats())
        list << QLatin1Char('.') + f.Extension;
    return list;
}

} // namespace

void TNavigationActions::ActionOpenExecute(TVeskAction* sender)
{
    TFrameFileList* frame = host_.GetActiveFrame();
    TFileListView* view = frame->FileList;
    if (view->Cursor() < 0 || view->Cursor() >= view->GetCount())
        return;
    const kelnor::FileData entry = view->GetFileData(view->Cursor());
    // A server's file is not tried as a folder: its refusal would cost the
    // pane its connection before the file is viewed.
    if (view->Source().MayList(entry)) {
        try {
            view->ChangeDir(entry.GetName());
            return;
        } catch (const kelnor::EArchiveUnreadable&) {
            // An archive that is damaged is said so; opening it with another
            // program would only hide why.
            throw;
        } catch (const platform::SpecialFileError&) {
            // A FIFO under an archive's name: no program is to read it either.
            throw;
        } catch (const kelnor::EListingStopped&) {
            // The user stopped the reading: nothing else is opened.
            throw;
        } catch (const Exception&) {
            // Not a folder nor an archive we can list: handled below.
        }
    }
    if (!entry.IsDirectory()) {
        QStringList runExt;
        Config1()->GetExtRunExt(runExt);
        TVeskAction* run = nullptr;
        if (HasExtension(runExt, entry.Extension().toString()))
            run = host_.Action(sender == host_.Action("ActionOpenAdmin") ? "ActionExtRunAdmin" : "ActionExtRun");
        else if (HasExtension(PictureExtensionList(), entry.Extension().toString()))
            run = host_.Action("ActionGraphicViewer");
        else
            run = host_.Action("ActionFileViewer");
        // The cursor moves on only once the file was opened: after a
        // viewer that could not start, the file is still the one to retry.
        if (run && run->Execute() && run->Failed())
            return;
    }
    if (TVeskAction* down = host_.Action("ActionDownCur"))
        down->Execute();
}

void TNavigationActions::ActionSyncExecute()
{
    TFrameFileList *active = nullptr, *other = nullptr;
    host_.GetActiveAndOtherFrame(active, other);
    active->SyncTo(other);
}

void TNavigationActions::ActionSyncReverseExecute()
{
    TFrameFileList *active = nullptr, *other = nullptr;
    host_.GetActiveAndOtherFrame(active, other);
    other->SyncTo(active);
}

void TNavigationActions::ActionLogDiskExecute()
{
    TFileListView* view = host_.GetActiveFrame()->FileList;
    QStringList sites;
    const TConfig1& c = *Config1();
    for (int i = 0; i < c.GetFtpCount(); ++i) {
        const FtpSite site = c.GetFtpSite(i);
        sites << site.Name + QStringLiteral("=ftp://") + (site.User.isEmpty() ? QString() : site.User + u'@') +
                     site.Server + site.InitDir;
    }
    QString path;
    int site = -1;
    if (host_.Dialogs().LogDisk(sites, host_.PathHistory(), path, site, host_.Action("ActionClearHistory")) != mr::Ok
        || path.isEmpty())
        return;
    if (site >= 0)
        host_.GetActiveFrame()->GoToFtpSite(site, path);
    else
        view->SetPath(path);
}

void TNavigationActions::ActionClearHistoryExecute()
{
    if (Questions().MessageBox(QStringLiteral("ヒストリをすべてクリアします\nよろしいですか？"), QStringLiteral("vesk2"),
                               MsgButtons::OkCancel, MsgIcon::Question) == mr::Ok)
        host_.ClearPathHistory();
}

void TNavigationActions::Connect()
{
    host_.Handle("ActionOpen", [this](TVeskAction* a) { ActionOpenExecute(a); });
    host_.Handle("ActionOpenAdmin", [this](TVeskAction* a) { ActionOpenExecute(a); });
    host_.Handle("ActionSync", [this](TVeskAction*) { ActionSyncExecute(); });
    host_.Handle("ActionSyncReverse", [this](TVeskAction*) { ActionSyncReverseExecute(); });
    host_.Handle("ActionLogDisk", [this](TVeskAction*) { ActionLogDiskExecute(); });
    host_.Handle("ActionClearHistory", [this](TVeskAction*) { ActionClearHistoryExecute(); });
}
