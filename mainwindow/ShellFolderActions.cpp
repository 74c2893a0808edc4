/*
 * Handles the active pane's folder-jump actions. Connect routes the fixed jumps and every
 * special-folder action to one handler, which tells them apart by comparing the sender with the
 * named actions, and numbers the nine drive actions through their Tag. The drive handler rebuilds
 * the drive list on every call from the mount table, so drive letters follow whatever is mounted
 * at that moment.
 */
#include "mainwindow/ShellFolderActions.h"

#include "filelist/FileListView.h"
#include "filelist/core/ListPaths.h"
#include "mainwindow/ActionDialogs.h"
#include "mainwindow/UnitFrameFileList.h"
#include "mainwindow/VeskAction.h"
#include "mainwindow/XdgFolderTable.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/MountPoints.h"

#include <QStorageInfo>

using kelnor::TFileListView;

namespace {

// The fixed jumps handled by ActionChDirExecute; the desktop's special folders come from
// SpecialFolderActionNames.
const char* const kChDirActions[] = {"ActionChRoot", "ActionChParent", "ActionChDirect", "ActionChVeskTemp",
                                     "ActionChTemp"};

constexpr int kDriveActionCount = 9; // ActionChDriveA .. ActionChDriveI

QStringList DriveMountPoints()
{
    // Drive 1 is the root; then the file systems on block devices (disks,
    // partitions, removable media) in the order of the mount table.
    QStringList drives{QStringLiteral("/")};
    for (const QString& mp : platform::MountPoints()) {
        // A mount point that is already listed, such as the root mounted again, does not take a
        // second letter.
        if (drives.contains(mp))
            continue;
        // Keeps only file systems backed by a device under /dev/, which leaves out pseudo file
        // systems such as proc or tmpfs.
        if (QStorageInfo(mp).device().startsWith("/dev/"))
            drives << mp;
    }
    return drives;
}

} // namespace

void TSpecialFolderActions::ActionChDirExecute(TVeskAction* sender)
{
    TFileListView* view = host_.GetActiveFrame()->FileList;
    // The root and parent jumps act at once; every other branch only picks a target, which is set
    // once at the end.
    if (sender == host_.Action("ActionChRoot")) {
        view->GoToRoot();
        return;
    }
    if (sender == host_.Action("ActionChParent")) {
        view->ChangeDir(QStringLiteral(".."));
        return;
    }
    QString target;
    if (sender == host_.Action("ActionChDirect")) {
        QString text = view->GetPath();
        if (host_.Dialogs().InputQuery(QStringLiteral("直接移動"), QStringLiteral("パスを入力"), text))
            target = kelnor::TypedListPath(text);
    } else if (sender == host_.Action("ActionChVeskTemp")) {
        target = kelnor::IncludeTrailingPathDelimiter(host_.HoldProgramTempFolder()->Path()) + QLatin1Char('*');
    } else if (sender == host_.Action("ActionChTemp")) {
        // The system's temporary folder; no name is made in it.
        target = kelnor::IncludeTrailingPathDelimiter(platform::TempPath()) + QLatin1Char('*');
    } else if (sender) {
        // Any other sender is a special-folder action whose object name picks the path.
        target = GetSpecialFolderActionPath(sender->objectName());
    }
    // An empty target, as from a cancelled input dialog, leaves the pane where it is.
    if (!target.isEmpty())
        view->SetPath(target);
}

void TSpecialFolderActions::ActionChDriveExecute(TVeskAction* sender)
{
    TFileListView* view = host_.GetActiveFrame()->FileList;
    const QStringList drives = DriveMountPoints();
    // Tag is set in Connect and starts at 1: ActionChDriveC has Tag 3 and picks drives[2], the
    // second block device after the root.
    const int n = int(sender->Tag);
    // The error names the letter: Tag 4 with only two drives gives D.
    if (n < 1 || n > drives.size())
        throw Exception(QStringLiteral("ドライブ%1がありません").arg(QChar(u'A' + n - 1)));
    const QString drive = drives[n - 1];
    // The drive's most recent folder in the history, else its root.
    for (const QString& item : host_.PathHistory()) {
        // MountPointOf must equal the drive exactly, so a path on a mount nested under the drive
        // counts for the nested mount instead.
        if (!item.startsWith(u'/') || platform::MountPointOf(item) != drive)
            continue;
        try {
            view->SetPath(item);
            return;
        } catch (const Exception&) {
            // A history folder that can no longer be opened ends the search; the drive root is
            // used rather than any older entry.
            break;
        }
    }
    view->SetPath(kelnor::IncludeTrailingPathDelimiter(drive) + QLatin1Char('*'));
}

void TSpecialFolderActions::Connect()
{
    for (const char* name : kChDirActions)
        host_.Handle(name, [this](TVeskAction* a) { ActionChDirExecute(a); });
    for (const QString& name : SpecialFolderActionNames()) {
        // The Latin-1 copy stays alive through both calls that take its constData.
        const QByteArray n = name.toLatin1();
        host_.Handle(n.constData(), [this](TVeskAction* a) { ActionChDirExecute(a); });
        // A folder this desktop does not have cannot be gone to.
        if (TVeskAction* a = host_.Action(n.constData()))
            a->setEnabled(HasSpecialFolder(name));
    }
    for (int i = 0; i < kDriveActionCount; ++i) {
        // Builds the names ActionChDriveA to ActionChDriveI for i from 0 to 8.
        const QByteArray drive = QByteArray("ActionChDrive") + char('A' + i);
        if (TVeskAction* a = host_.Action(drive.constData()))
            a->Tag = i + 1;
        host_.Handle(drive.constData(), [this](TVeskAction* a) { ActionChDriveExecute(a); });
    }
}
