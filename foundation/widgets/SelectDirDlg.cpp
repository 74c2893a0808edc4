/*
 * Runs the folder picker through IFolderPicker. Execute copies the dialog's fields into a
 * FolderPickRequest and hands it to the picker set with SetFolderPicker, or to the program's
 * FolderPickerDialog when none is set. The chosen path is written back only when the pick
 * succeeds.
 */
#include "foundation/widgets/SelectDirDlg.h"

#include "foundation/Log.h"
#include "foundation/widgets/FolderPickerDialog.h"

namespace {

// The program's own picker: Qt's folder dialog leaves out names that are
// not UTF-8, which this platform lists everywhere.
class OwnFolderPicker : public IFolderPicker {
public:
    bool PickFolder(const FolderPickRequest& r, QString& chosen) override
    {
        FolderPickerDialog dialog(r.Owner, r.Title, r.Comment, r.Path, r.Use);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        chosen = dialog.Chosen();
        return true;
    }
};

OwnFolderPicker g_platformPicker;
IFolderPicker* g_picker = nullptr;

} // namespace

IFolderPicker* SetFolderPicker(IFolderPicker* picker)
{
    IFolderPicker* old = g_picker;
    g_picker = picker;
    return old;
}

bool TSelectDirDlg::Execute()
{
    FolderPickRequest request;
    request.Owner = owner_;
    request.Title = Title;
    request.Comment = Comment.left(32766);
    request.Path = Path;
    request.Options = Options;
    request.Use = Use;
    IFolderPicker* picker = g_picker ? g_picker : &g_platformPicker;
    QString chosen;
    try {
        if (!picker->PickFolder(request, chosen))
            return false;
    } catch (...) {
        return false;
    }
    Path = chosen;
    return true;
}
