#pragma once
// Folder jumps of the active pane: the root, the parent, a typed path, the
// program's and the system's temporary folders, the desktop's special
// folders (a folder this desktop lacks disables its action) and the drives
// (the root, then the mounted block devices).
#include "mainwindow/ActionGroup.h"

class TSpecialFolderActions : public TActionGroup {
public:
    using TActionGroup::TActionGroup;
    void Connect() override;

    // One handler for every folder jump; sender names the folder.
    void ActionChDirExecute(TVeskAction* sender);
    // sender's Tag is the drive number, 1 for the root.
    void ActionChDriveExecute(TVeskAction* sender);
};
