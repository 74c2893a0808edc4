/*
 * Binds the window's small actions to handlers that act on the active pane, fetched anew each time
 * an action fires, and sets apart the actions that cannot run here. Connect registers the
 * handlers, gives each interim action a handler that throws, and disables the actions this
 * platform lacks.
 */
#include "mainwindow/OtherWindowActions.h"

#include "commands/NameFilter.h"
#include "filelist/FileListView.h"
#include "foundation/ExceptionText.h"
#include "foundation/Messages.h"
#include "foundation/ModalResult.h"
#include "mainwindow/ActionDialogs.h"
#include "mainwindow/PaneSelection.h"
#include "mainwindow/UnitFrameFileList.h"
#include "mainwindow/VeskAction.h"
#include "platform/Exception.h"

#include <QClipboard>
#include <QGuiApplication>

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

void TOtherWindowActions::ActionUpdateExecute() { host_.GetActiveFrame()->FileList->Refresh(); }

void TOtherWindowActions::ActionSortExecute()
{
    TFileListView* view = host_.GetActiveFrame()->FileList;
    // sortType goes into the dialog as the view's current order and comes back as the choice; a
    // cancelled dialog leaves the view's order unchanged.
    kelnor::FileSortType sortType = view->Sorted();
    if (host_.Dialogs().Sort(host_.Window(), sortType) == mr::Ok)
        view->SetSorted(sortType);
}

void TOtherWindowActions::ActionISearchExecute()
{
    host_.Dialogs().ISearch(host_.GetActiveFrame()->FileList, false, true);
}

void TOtherWindowActions::ActionSelectPatternExecute()
{
    TFileListView* view = host_.GetActiveFrame()->FileList;
    // Toggling is only the dialog's starting mode: the dialog may change both the mode and the
    // criteria that are read below.
    FindRequest r;
    r.Mode = FindRequest::ModeSelect;
    r.Criteria = DefaultOperationCriteria;
    r.SelectMode = FindRequest::SelectToggle;
    if (host_.Dialogs().Find(r) != mr::Ok)
        return;
    try {
        const NameFilter filter(r.Criteria);
        for (int i = 0; i < view->GetCount(); ++i) {
            const QString name = view->GetFileName(i);
            const bool match = view->IsDirectory(i) ? filter.DirPasses(name) : filter.FilePasses(name);
            switch (r.SelectMode) {
            case FindRequest::SelectToggle:
                if (match)
                    view->SetSelected(i, !view->IsSelected(i));
                break;
            case FindRequest::SelectOn:
                if (match)
                    view->SetSelected(i, true);
                break;
            case FindRequest::SelectOff:
                if (match)
                    view->SetSelected(i, false);
                break;
            case FindRequest::SelectExact:
                // Only exact mode touches entries that do not match, and it deselects them.
                // Example: a.txt is selected, b.txt is not, and both match; toggle leaves a.txt
                // off and b.txt on, while exact leaves both on.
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
    // Writes what the find dialog stored in the state file; a filter that throws skips this.
    host_.UpdateStateFile();
}

void TOtherWindowActions::ActionCopyCripboradExecute()
{
    TFrameFileList* frame = host_.GetActiveFrame();
    TFileListView* view = frame->FileList;
    // Without a selection only the cursor's name is copied, with no dialog and no line end; a
    // cursor with no entry under it copies nothing.
    if (SelectionEmpty(frame)) {
        if (view->Cursor() >= 0 && view->Cursor() < view->GetCount())
            QGuiApplication::clipboard()->setText(view->GetFileName(view->Cursor()));
        return;
    }
    int form = cfFileName;
    if (host_.Dialogs().ClipboardOpt(form) != mr::Ok)
        return;
    QString text;
    // Each selected entry adds one line ended by CR LF, in display order: a.txt and b.txt give
    // "a.txt\r\nb.txt\r\n".
    for (int i = 0; i < view->GetCount(); ++i) {
        if (!view->IsSelected(i))
            continue;
        switch (form) {
        case cfFileName:
            text += view->GetFileName(i) + QStringLiteral("\r\n");
            break;
        case cfFullPath:
            text += view->GetFullPath(i) + QStringLiteral("\r\n");
            break;
        case cfItemPath:
            text += view->GetItemPath(i) + QStringLiteral("\r\n");
            break;
        default:
            break;
        }
    }
    // The selection is cleared whatever form was chosen.
    view->SelectAll(false);
    QGuiApplication::clipboard()->setText(text);
}

void TOtherWindowActions::Connect()
{
    host_.Handle("ActionUpdate", [this](TVeskAction*) { ActionUpdateExecute(); });
    host_.Handle("ActionSort", [this](TVeskAction*) { ActionSortExecute(); });
    host_.Handle("ActionISearch", [this](TVeskAction*) { ActionISearchExecute(); });
    host_.Handle("ActionSelectPattern", [this](TVeskAction*) { ActionSelectPatternExecute(); });
    host_.Handle("ActionCopyCripborad", [this](TVeskAction*) { ActionCopyCripboradExecute(); });
    // An interim action that exists is marked with the property "interim". Its handler throws
    // NotSupported, which the host shows and logs and records as the action's failure.
    for (const char* name : kInterimActions) {
        if (TVeskAction* a = host_.Action(name))
            a->setProperty("interim", true);
        host_.Handle(name, [](TVeskAction*) { throw Exception(msg::NotSupported); });
    }
    // These actions are only disabled; they get no handler here.
    for (const char* name : kNoPlatformActions)
        if (TVeskAction* a = host_.Action(name))
            a->setEnabled(false);
}
