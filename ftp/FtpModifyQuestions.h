#pragma once
// The questions of the FTP modify and bulk-modify operations, as values in
// and out. The main window answers them with the dialogs of ftp/forms/;
// tests answer them with their own functions.
#include "foundation/ModifyAllParams.h"
#include "ftp/FtpModifyAll.h"

#include <QString>

// One entry: its name and its permissions.
struct FtpModifyQuestion {
    QString Name;                   // in: the entry's name; out: the name edit
    QString Mode;                   // in: the entry's mode text ("drwxr-xr-x"), or none
    bool NameChanged = false;       // out: the name edit was edited
    bool PermissionChanged = false; // out: a permission box was clicked
    // out: four octal digits for CHMOD; "?" stands for a digit whose bits
    // are not all known (a listing without Unix modes, boxes left grayed).
    QString PermissionText;
};

// The selection: the permission masks, the targets and the rename rule.
struct FtpModifyAllQuestion {
    FtpModifyAllSettings Settings;
    ModifyAllParams Rule;
};
