/*
 * Shows the real dialogs behind ActionDialogs. Each method builds its dialog, loads it from the
 * caller's request or arguments and runs it modally. Only when the result is accepted does it copy
 * the choices back; the modal result is returned unchanged. MainDialogs answers an installed
 * replacement when one is set, otherwise one function-local ActionDialogs, so actions reach
 * dialogs through MainDialogs rather than constructing them.
 */
#include "mainwindow/ActionDialogs.h"

#include "ftp/forms/UnitTestFtpCmd.h"
#include "dialogs/UnitLogDisk.h"

#include <QApplication>

#include "controls/RadioGroup.h"
#include "controls/WindowPlacement.h"
#include "dialogs/UnitClipboardOpt.h"
#include "dialogs/UnitFindDlg.h"
#include "dialogs/UnitISearch.h"
#include "dialogs/UnitMakeDir.h"
#include "dialogs/UnitPreOptionDlg.h"
#include "dialogs/UnitSort.h"
#include "filelist/FileListView.h"
#include "foundation/ModalResult.h"
#include "platform/MountPoints.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>

#include <memory>

int ActionDialogs::PreOption(PreOptionRequest& r)
{
    auto dlg = std::make_unique<TFormPreOptionDlg>();
    dlg->SetMode(r.Mode, false);
    dlg->RadioGroupDelete->SetItemIndex(r.DeleteIndex);
    // In delete mode the dialog has only the chooser, so criteria and options are neither loaded
    // nor read back. Otherwise Mode picks the one option set the dialog gets, and
    // ModeDeleteDetailed falls to the last branch.
    if (r.Mode != PreOptionRequest::ModeDelete) {
        dlg->SetPatternParam(r.Criteria);
        if (r.Mode == PreOptionRequest::ModeCopy)
            dlg->SetCopyOption(r.Copy);
        else if (r.Mode == PreOptionRequest::ModeMove)
            dlg->SetMoveOption(r.Move);
        else
            dlg->SetDeleteOption(r.Delete);
    }
    const int result = dlg->Execute();
    // Any result other than Cancel counts as accepted, so both OK and the apply-to-all result
    // write the choices back.
    if (result == mr::Cancel)
        return result;
    r.DeleteIndex = dlg->RadioGroupDelete->ItemIndex();
    if (r.Mode != PreOptionRequest::ModeDelete) {
        r.Criteria = dlg->GetPatternParam();
        if (r.Mode == PreOptionRequest::ModeCopy)
            r.Copy = dlg->GetCopyOption();
        else if (r.Mode == PreOptionRequest::ModeMove)
            r.Move = dlg->GetMoveOption();
        else
            r.Delete = dlg->GetDeleteOption();
    }
    return result;
}

int ActionDialogs::Find(FindRequest& r)
{
    auto dlg = std::make_unique<TFormFindDlg>();
    dlg->SetupMode(r.Mode, false);
    dlg->SetCriteria(r.Criteria);
    // With an empty preset the pattern box keeps whatever the dialog set up.
    if (!r.FilePatternText.isEmpty())
        dlg->ComboBoxFilePattern->setEditText(r.FilePatternText);
    if (r.Mode == FindRequest::ModeSelect)
        dlg->SetSelectMode(r.SelectMode);
    const int result = dlg->ShowModalFor();
    // Unlike PreOption, only an OK result writes back here.
    if (result != mr::Ok)
        return result;
    r.Criteria = dlg->GetCriteria();
    r.FilePatternText = dlg->ComboBoxFilePattern->currentText();
    if (r.Mode == FindRequest::ModeSelect)
        r.SelectMode = dlg->GetSelectMode();
    return result;
}

int ActionDialogs::MakeDir(const QString& folder, QString& name, bool& inherit)
{
    auto dlg = std::make_unique<TFormMakeDir>();
    dlg->LabelPath->setText(folder);
    dlg->LabelPath->setToolTip(folder);
    dlg->EditName->setText(name);
    const int result = dlg->exec();
    // When the dialog is not confirmed, name keeps the caller's text and inherit is left
    // unwritten.
    if (result != mr::Ok)
        return result;
    name = dlg->EditName->text();
    inherit = dlg->CheckBoxInherit->isChecked();
    return result;
}

bool ActionDialogs::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    bool ok = false;
    // Over the window that asks (the main window or the picture viewer), not
    // in the middle of the screen.
    const QString text =
        QInputDialog::getText(AskingWindow(), caption, prompt, QLineEdit::Normal, value, &ok);
    // On cancel, value keeps the caller's text.
    if (ok)
        value = text;
    return ok;
}

int ActionDialogs::Sort(QWidget* owner, kelnor::FileSortType& sortType)
{
    auto dlg = std::make_unique<TFormSort>(owner);
    dlg->SetSortType(sortType);
    const int result = dlg->exec();
    if (result == mr::Ok)
        sortType = dlg->GetSortType();
    return result;
}

void ActionDialogs::ISearch(kelnor::TFileListView* view, bool onlyFile, bool ignoreCase)
{
    // The dialog gets no parent widget and searches view while it is open; nothing is read back.
    auto dlg = std::make_unique<TFormISearch>(nullptr, view, onlyFile, ignoreCase);
    dlg->exec();
}

int ActionDialogs::ClipboardOpt(int& index)
{
    auto dlg = std::make_unique<TFormClipboardOpt>();
    const int result = dlg->exec();
    if (result == mr::Ok)
        index = dlg->RadioGroupOpt->ItemIndex();
    return result;
}

int ActionDialogs::LogDisk(const QStringList& sites, const QStringList& history, QString& path, int& ftpSite,
                           QAction* clearHistory)
{
    // Built on the stack and parented to the active window; path and ftpSite change only on OK.
    TFormLogDisk dlg(QApplication::activeWindow(), sites, history, clearHistory);
    dlg.LabeledEditPath->setText(path);
    const int result = dlg.exec();
    if (result == mr::Ok) {
        path = dlg.Path();
        ftpSite = dlg.PickedFtpSite();
    }
    return result;
}

namespace {
ActionDialogs& RealDialogs()
{
    // Built on first use and kept for the whole process, so the default needs no owner.
    static ActionDialogs real;
    return real;
}
ActionDialogs* g_dialogs = nullptr;
} // namespace

ActionDialogs& MainDialogs() { return g_dialogs ? *g_dialogs : RealDialogs(); }

ActionDialogs* SetMainDialogs(ActionDialogs* d)
{
    ActionDialogs* previous = g_dialogs;
    // d stays owned by the caller, who can restore the returned pointer when done; nothing is
    // deleted here.
    g_dialogs = d;
    return previous;
}

void ActionDialogs::TestFtpCommand(TFtpEx* connection)
{
    // Built on the stack with no parent, and modal until closed.
    TFormTestFtpCmd dialog(nullptr, connection);
    dialog.exec();
}
