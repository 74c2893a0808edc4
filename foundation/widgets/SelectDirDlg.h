#pragma once
// The folder picker: a caption, a text above the folder list, an initial
// folder; returns the chosen folder's path, also one whose name is not
// UTF-8 (FolderPickerDialog.h). The dialog itself sits behind
// IFolderPicker, so tests answer it without a modal window.
#include "foundation/widgets/FolderUse.h"

#include <QString>
#include <cstdint>

class QWidget;

struct FolderPickRequest {
    QWidget* Owner = nullptr;
    QString Title;   // window caption; empty: the dialog's own
    QString Comment; // text above the list (at most 32766 characters)
    QString Path;    // initial folder; empty or missing: the dialog's default
    std::uint32_t Options = 1;
    FolderUse Use = FolderUse::Any;
};

class IFolderPicker {
public:
    virtual ~IFolderPicker() = default;
    // True with the folder in chosen; false when cancelled.
    virtual bool PickFolder(const FolderPickRequest& request, QString& chosen) = 0;
};

// Installs the picker Execute uses; null restores the program's folder
// dialog. Returns the previous one (null for the program's).
IFolderPicker* SetFolderPicker(IFolderPicker* picker);

class TSelectDirDlg {
public:
    explicit TSelectDirDlg(QWidget* owner) : owner_(owner) {}

    QString Title;
    QString Comment;
    QString Path;
    std::uint32_t Options = 1; // only file-system folders: always so here
    FolderUse Use = FolderUse::Any;

    // Shows the picker modally; true with the folder in Path, false (Path
    // unchanged) when cancelled. Never throws. GUI thread only.
    bool Execute();

private:
    QWidget* owner_;
};
