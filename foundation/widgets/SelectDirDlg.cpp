#include "foundation/widgets/SelectDirDlg.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// The platform's folder dialog. Qt's own dialog (not the desktop's) so
// that the comment can stand above the tree.
class FileDialogPicker : public IFolderPicker {
public:
    bool PickFolder(const FolderPickRequest& r, QString& chosen) override
    {
        QFileDialog dialog(r.Owner);
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        if (!r.Title.isEmpty())
            dialog.setWindowTitle(r.Title);
        if (!r.Comment.isEmpty())
            dialog.setLabelText(QFileDialog::LookIn, r.Comment);
        if (!r.Path.isEmpty() && QFileInfo(r.Path).isDir())
            dialog.setDirectory(r.Path);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        const QStringList files = dialog.selectedFiles();
        if (files.isEmpty())
            return false;
        chosen = QDir::cleanPath(files.first());
        return true;
    }
};

FileDialogPicker g_platformPicker;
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
