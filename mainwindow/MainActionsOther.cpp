// The other small actions: refresh, sort, incremental search, selection by
// pattern, names to the clipboard, the status page and the splitters; and
// the actions whose subsystems are not in the tree yet.
#include "mainwindow/UnitMain.h"

#include "commands/NameFilter.h"
#include "filelist/FileListView.h"
#include "foundation/Config2.h"
#include "foundation/ExceptionText.h"
#include "foundation/Messages.h"
#include "foundation/ModalResult.h"
#include "mainwindow/ActionDialogs.h"
#include "mainwindow/UnitFrameFileList.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSplitter>
#include <QTabWidget>

using kelnor::TFileListView;

namespace {

// Actions of subsystems that are not in the tree yet: they refuse.
const char* const kInterimActions[] = {"ActionExtRun", "ActionExtRunAdmin", "ActionGraphicViewer",
                                       "ActionFileViewer", "ActionEditor"};

// Actions this platform does not have: network-drive dialogs, the version
// box, running as administrator, volume labels.
const char* const kNoPlatformActions[] = {"ActionConnectNet", "ActionDisconnectNet", "ActionWinVersion",
                                          "ActionOpenAdmin", "ActionRenameVolumeLabel"};

} // namespace

void TFormMain::ActionUpdateExecute() { GetActiveFrame()->FileList->Refresh(); }

void TFormMain::ActionSortExecute()
{
    TFileListView* view = GetActiveFrame()->FileList;
    // The dialog edits a copy of the current order, and the order is applied only on Ok.
    kelnor::FileSortType sortType = view->Sorted();
    if (MainDialogs().Sort(this, sortType) == mr::Ok)
        view->SetSorted(sortType);
}

void TFormMain::ActionISearchExecute() { MainDialogs().ISearch(GetActiveFrame()->FileList, false, true); }

void TFormMain::ActionSelectPatternExecute()
{
    TFileListView* view = GetActiveFrame()->FileList;
    FindRequest r;
    // Mode 0 is the selection form of the Find dialog, started from the operation defaults with
    // SelectMode 0.
    r.Mode = 0;
    r.Criteria = DefaultOperationCriteria;
    r.SelectMode = 0;
    if (MainDialogs().Find(r) != mr::Ok)
        return;
    // The filter is built inside the try because compiling the pattern can throw as well as
    // matching.
    try {
        const NameFilter filter(r.Criteria);
        for (int i = 0; i < view->GetCount(); ++i) {
            const QString name = view->GetFileName(i);
            // Folders are tested against the folder rule and files against the file rule.
            const bool match = view->IsDirectory(i) ? filter.DirPasses(name) : filter.FilePasses(name);
            // SelectMode 0 toggles matches, 1 adds matches, 2 removes matches, and 3 makes the
            // selection exactly the matches. For example, in mode 3 an unmatched selected entry is
            // deselected.
            switch (r.SelectMode) {
            case 0:
                if (match)
                    view->SetSelected(i, !view->IsSelected(i));
                break;
            case 1:
                if (match)
                    view->SetSelected(i, true);
                break;
            case 2:
                if (match)
                    view->SetSelected(i, false);
                break;
            case 3:
                view->SetSelected(i, match);
                break;
            default:
                break;
            }
        }
    } catch (const std::runtime_error& e) {
        // boost::regex_error, while compiling or matching.
        throw Exception(ExceptionText(e));
    }
    // Written only when the whole pass ran without a pattern error.
    if (SaveConfig2Flag)
        Config2()->UpdateFile();
}

void TFormMain::ActionCopyCripboradExecute()
{
    TFileListView* view = GetActiveFrame()->FileList;
    // With no selection, the cursor entry's name is copied without a dialog, and an out-of-range
    // cursor copies nothing.
    if (view->SelFileCount() + view->SelDirCount() == 0) {
        if (view->Cursor() >= 0 && view->Cursor() < view->GetCount())
            QGuiApplication::clipboard()->setText(view->GetFileName(view->Cursor()));
        return;
    }
    int form = 0;
    if (MainDialogs().ClipboardOpt(form) != mr::Ok)
        return;
    QString text;
    for (int i = 0; i < view->GetCount(); ++i) {
        if (!view->IsSelected(i))
            continue;
        // Form 0 is the bare name, 1 the full path, and 2 GetItemPath. Every line, the last
        // included, ends in "\r\n".
        switch (form) {
        case 0:
            text += view->GetFileName(i) + QStringLiteral("\r\n");
            break;
        case 1:
            text += view->GetFullPath(i) + QStringLiteral("\r\n");
            break;
        case 2:
            text += view->GetItemPath(i) + QStringLiteral("\r\n");
            break;
        default:
            break;
        }
    }
    // Cancelling the dialog returns before this line, so the selection stays; otherwise it is
    // cleared before the text is placed.
    view->SelectAll(false);
    QGuiApplication::clipboard()->setText(text);
}

void TFormMain::ActionUnPackExecute()
{
    TFrameFileList *active = nullptr, *other = nullptr;
    GetActiveAndOtherFrame(active, other);
    // With nothing selected the action returns quietly; otherwise it always refuses.
    if (active->FileList->SelFileCount() + active->FileList->SelDirCount() == 0)
        return;
    // The archive backend comes with the archive subsystem.
    throw Exception(msg::NotSupported);
}

void TFormMain::ActionPackExecute()
{
    TFrameFileList *active = nullptr, *other = nullptr;
    GetActiveAndOtherFrame(active, other);
    QStringList names;
    // As with unpacking: an empty selection is silent, and any selection is refused.
    if (GetSelectedNames(active, names) == 0)
        return;
    throw Exception(msg::NotSupported);
}

// One step of 16 pixels, with no limit of the handler's own.
void TFormMain::ActionMoveSplitLeftExecute() { ActionMoveSplit(-16, 0); }
void TFormMain::ActionMoveSplitRightExecute() { ActionMoveSplit(16, 0); }
void TFormMain::ActionMoveSplitUpExecute() { ActionMoveSplit(0, 16); }
void TFormMain::ActionMoveSplitDownExecute() { ActionMoveSplit(0, -16); }

// A positive horizontal step moves the divider right: [400, 400] becomes [416, 384]. Each splitter
// changes only when it has exactly two sizes.
void TFormMain::ActionMoveSplit(int horizontal, int vertical)
{
    if (horizontal != 0) {
        QList<int> sizes = Splitter1->sizes();
        if (sizes.size() == 2) {
            sizes[0] += horizontal;
            sizes[1] -= horizontal;
            Splitter1->setSizes(sizes);
        }
    }
    if (vertical != 0) {
        // The status area grows upwards.
        QList<int> sizes = Splitter2->sizes();
        if (sizes.size() == 2) {
            // A positive vertical step, from Up, takes 16 from the upper part: [600, 200] becomes
            // [584, 216].
            sizes[0] -= vertical;
            sizes[1] += vertical;
            Splitter2->setSizes(sizes);
        }
    }
}

void TFormMain::ConnectOtherHandlers()
{
    Handle("ActionUpdate", [this](TVeskAction*) { ActionUpdateExecute(); });
    Handle("ActionSort", [this](TVeskAction*) { ActionSortExecute(); });
    Handle("ActionISearch", [this](TVeskAction*) { ActionISearchExecute(); });
    Handle("ActionSelectPattern", [this](TVeskAction*) { ActionSelectPatternExecute(); });
    Handle("ActionCopyCripborad", [this](TVeskAction*) { ActionCopyCripboradExecute(); });
    Handle("ActionUnPack", [this](TVeskAction*) { ActionUnPackExecute(); });
    Handle("ActionPack", [this](TVeskAction*) { ActionPackExecute(); });
    Handle("ActionMoveSplitLeft", [this](TVeskAction*) { ActionMoveSplitLeftExecute(); });
    Handle("ActionMoveSplitRight", [this](TVeskAction*) { ActionMoveSplitRightExecute(); });
    Handle("ActionMoveSplitUp", [this](TVeskAction*) { ActionMoveSplitUpExecute(); });
    Handle("ActionMoveSplitDown", [this](TVeskAction*) { ActionMoveSplitDownExecute(); });
    // The flag lets ActionOpenExecute skip these actions. Triggered directly, they always throw
    // NotSupported.
    for (const char* name : kInterimActions) {
        Action(name)->setProperty("interim", true);
        Handle(name, [](TVeskAction*) { throw Exception(msg::NotSupported); });
    }
    // Disabled once at start-up; nothing in these handlers enables them again.
    for (const char* name : kNoPlatformActions)
        Action(name)->setEnabled(false);
}

void TFormMain::ConnectActionHandlers()
{
    // Registers every action handler of the window.
    ConnectNavigationHandlers();
    ConnectFileOperationHandlers();
    ConnectOtherHandlers();
}
