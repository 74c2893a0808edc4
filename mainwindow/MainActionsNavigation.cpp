// Navigation actions: open, panes and tabs, cursor, folder changes, drives,
// synchronising the panes, the go-to-path dialog and the path history.
#include "mainwindow/UnitMain.h"

#include "filelist/FileListView.h"
#include "filelist/core/ListPaths.h"
#include "foundation/Config1.h"
#include "foundation/Messages.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"
#include "mainwindow/ActionDialogs.h"
#include "mainwindow/XdgFolderTable.h"
#include "mainwindow/UnitFrameFileList.h"
#include "platform/MountPoints.h"

#include <QComboBox>
#include <QDir>
#include <QImageReader>
#include <QStorageInfo>

using kelnor::TFileListView;

namespace {

// These names share ActionChDirExecute with the special-folder actions registered by name further
// down.
const char* const kChDirActions[] = {"ActionChRoot", "ActionChParent", "ActionChDirect", "ActionChVeskTemp",
                                     "ActionChTemp"};

bool HasExtension(const QStringList& list, const QString& ext)
{
    // Matching ignores case, and an empty extension never matches.
    return !ext.isEmpty() && list.contains(ext, Qt::CaseInsensitive);
}

// The extensions the picture loader reads: Qt's image formats, until the
// picture viewer with its plug-ins is in the tree.
QStringList PictureExtensionList()
{
    // Each format name gets a leading "." prepended, so "png" is listed as ".png".
    QStringList list;
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        list << QLatin1Char('.') + QString::fromLatin1(f);
    return list;
}

QStringList DriveMountPoints()
{
    // Drive 1 is the root; then the file systems on block devices (disks,
    // partitions, removable media) in the order of the mount table.
    QStringList drives{QStringLiteral("/")};
    for (const QString& mp : platform::MountPoints()) {
        // "/" is already drive 1, and repeated mount points are skipped, so drive numbers stay
        // stable.
        if (drives.contains(mp))
            continue;
        // Only mounts whose device name starts with "/dev/" become drives; file systems without
        // such a device are left out.
        if (QStorageInfo(mp).device().startsWith("/dev/"))
            drives << mp;
    }
    return drives;
}

} // namespace

void TFormMain::ActionOpenExecute(TVeskAction* sender)
{
    TFrameFileList* frame = GetActiveFrame();
    TFileListView* view = frame->FileList;
    if (view->Cursor() < 0 || view->Cursor() >= view->GetCount())
        return;
    const kelnor::FileData entry = view->GetFileData(view->Cursor());
    // Entering is tried first for every entry. Success ends the action. An Exception means the
    // entry could not be listed, and the code falls through to opening it as a file.
    try {
        view->ChangeDir(entry.GetName());
        return;
    } catch (const Exception&) {
        // Not a folder nor an archive we can list: handled below.
    }
    // A folder that could not be entered is not opened; the action only moves the cursor down.
    if (!entry.IsDirectory()) {
        QStringList runExt;
        Config1()->GetExtRunExt(runExt);
        TVeskAction* run = nullptr;
        // Run extensions win over pictures, and anything else goes to the file viewer.
        // ActionOpenAdmin differs only in choosing the administrator run action.
        if (HasExtension(runExt, entry.extension))
            run = Action(sender == Action("ActionOpenAdmin") ? "ActionExtRunAdmin" : "ActionExtRun");
        else if (HasExtension(PictureExtensionList(), entry.extension))
            run = Action("ActionGraphicViewer");
        else
            run = Action("ActionFileViewer");
        // "interim" is set in ConnectOtherHandlers on actions whose handler only refuses, so those
        // are bypassed here.
        if (run && !run->property("interim").toBool()) {
            run->Execute();
        } else {
            // Until the viewers are in the tree a file opens with the
            // application the desktop associates with it.
            const QString path = view->GetFullPath(view->Cursor());
            if (view->PaneKind() != kelnor::pkLocal)
                throw Exception(msg::NotSupported);
            // The program starts in the pane's folder. A failed start is reported as ENOENT for
            // xdg-open.
            if (!StartProgram(QStringLiteral("xdg-open"), {path}, view->GetFolder()))
                throw OsError(ENOENT, QStringLiteral("xdg-open"));
        }
    }
    // Reached after a file was handed on, or when a folder could not be entered.
    Action("ActionDownCur")->Execute();
}

void TFormMain::ActionChDirExecute(TVeskAction* sender)
{
    TFileListView* view = GetActiveFrame()->FileList;
    // Root and parent change at once. Every other sender produces a target, and an empty target,
    // for example a cancelled input dialog, leaves the pane where it is.
    if (sender == Action("ActionChRoot")) {
        view->GoToRoot();
        return;
    }
    if (sender == Action("ActionChParent")) {
        view->ChangeDir(QStringLiteral(".."));
        return;
    }
    QString target;
    if (sender == Action("ActionChDirect")) {
        QString text = view->GetPath();
        if (MainDialogs().InputQuery(QStringLiteral("直接移動"), QStringLiteral("パスを入力"), text))
            target = text;
    } else if (sender == Action("ActionChVeskTemp")) {
        // A trailing "*" is added after the folder, in the same form used for drive roots below.
        target = kelnor::IncludeTrailingPathDelimiter(TempFolder) + QLatin1Char('*');
    } else if (sender == Action("ActionChTemp")) {
        // The system's temporary folder; no name is made in it.
        target = kelnor::IncludeTrailingPathDelimiter(QDir::tempPath()) + QLatin1Char('*');
    } else if (sender) {
        // Any other sender is taken as a special-folder action, looked up by its object name.
        target = GetSpecialFolderActionPath(sender->objectName());
    }
    if (!target.isEmpty())
        view->SetPath(target);
}

void TFormMain::ActionChDriveExecute(TVeskAction* sender)
{
    TFileListView* view = GetActiveFrame()->FileList;
    const QStringList drives = DriveMountPoints();
    // Tags 1 to 9 come from ConnectNavigationHandlers. With drives ["/", "/media/usb"], tag 2
    // picks "/media/usb", and tag 3 throws, naming drive 'C'.
    const int n = int(sender->Tag);
    if (n < 1 || n > drives.size())
        throw Exception(QStringLiteral("ドライブ%1がありません").arg(QChar(u'A' + n - 1)));
    const QString drive = drives[n - 1];
    // The most recent history entry on that drive is preferred, searching from the top. Only the
    // first match is tried; if it fails, the loop stops and the drive's root is used.
    for (int i = 0; i < ComboBoxPathHistory->count(); ++i) {
        const QString item = ComboBoxPathHistory->itemText(i);
        // Only absolute entries count, and only those whose mount point is this drive.
        if (!item.startsWith(u'/') || platform::MountPointOf(item) != drive)
            continue;
        try {
            view->SetPath(item);
            return;
        } catch (const Exception&) {
            break; // the drive's root instead
        }
    }
    view->SetPath(kelnor::IncludeTrailingPathDelimiter(drive) + QLatin1Char('*'));
}

void TFormMain::ActionSyncExecute()
{
    TFrameFileList *active = nullptr, *other = nullptr;
    GetActiveAndOtherFrame(active, other);
    active->SyncTo(other);
}

void TFormMain::ActionSyncReverseExecute()
{
    TFrameFileList *active = nullptr, *other = nullptr;
    GetActiveAndOtherFrame(active, other);
    other->SyncTo(active);
}

void TFormMain::ActionLogDiskExecute()
{
    TFileListView* view = GetActiveFrame()->FileList;
    QStringList sites;
    const TConfig1& c = *Config1();
    for (int i = 0; i < c.GetFtpCount(); ++i) {
        const FtpSite site = c.GetFtpSite(i);
        sites << site.Name + QStringLiteral("=ftp://") + (site.User.isEmpty() ? QString() : site.User + u'@') +
                     site.Server + site.InitDir;
    }
    QStringList history;
    for (int i = 0; i < ComboBoxPathHistory->count(); ++i)
        history << ComboBoxPathHistory->itemText(i);
    QString path;
    // The pane changes only on Ok with a non-empty path.
    if (MainDialogs().LogDisk(sites, history, path) == mr::Ok && !path.isEmpty())
        view->SetPath(path);
}

void TFormMain::ActionClearHistoryExecute()
{
    // History is cleared only when the user confirms with OK.
    if (Questions().MessageBox(QStringLiteral("ヒストリをすべてクリアします\nよろしいですか？"), QStringLiteral("vesk2"),
                               MsgButtons::OkCancel, MsgIcon::Question) == mr::Ok)
        ComboBoxPathHistory->clear();
}

void TFormMain::ConnectNavigationHandlers()
{
    Handle("ActionOpen", [this](TVeskAction* a) { ActionOpenExecute(a); });
    Handle("ActionOpenAdmin", [this](TVeskAction* a) { ActionOpenExecute(a); });
    for (const char* name : kChDirActions)
        Handle(name, [this](TVeskAction* a) { ActionChDirExecute(a); });
    // The special-folder actions are registered by name, with the same handler as the fixed folder
    // actions.
    for (const QString& name : SpecialFolderActionNames()) {
        const QByteArray n = name.toLatin1();
        Handle(n.constData(), [this](TVeskAction* a) { ActionChDirExecute(a); });
        // A folder this desktop does not have cannot be gone to.
        Action(n.constData())->setEnabled(HasSpecialFolder(name));
    }
    // Nine drive actions, ActionChDriveA to ActionChDriveI, get tags 1 to 9. Each tag is the
    // 1-based index into DriveMountPoints.
    for (int i = 0; i < 9; ++i) {
        const QByteArray name = QByteArray("ActionChDrive") + char('A' + i);
        Action(name.constData())->Tag = i + 1;
        Handle(name.constData(), [this](TVeskAction* a) { ActionChDriveExecute(a); });
    }
    Handle("ActionSync", [this](TVeskAction*) { ActionSyncExecute(); });
    Handle("ActionSyncReverse", [this](TVeskAction*) { ActionSyncReverseExecute(); });
    Handle("ActionLogDisk", [this](TVeskAction*) { ActionLogDiskExecute(); });
    Handle("ActionClearHistory", [this](TVeskAction*) { ActionClearHistoryExecute(); });
}
