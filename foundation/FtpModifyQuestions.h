#pragma once
// The questions of the FTP modify and bulk-modify operations, as values in
// and out, asked through Questions() (foundation/UserQuestions.h). The
// program answers them with the dialogs of ftp/forms/; tests with fakes.
#include "foundation/ModifyAllParams.h"

#include <QString>
#include <cstdint>

// The settings of an FTP bulk modification besides the rename rule.
struct FtpModifyAllSettings {
    bool SubDir = false;
    bool ExecFile = true;
    bool ExecDir = true;
    bool ChangePermission = false;
    std::uint32_t SetMask = 0;   // bits to switch on
    std::uint32_t ClearMask = 0; // bits to switch off
    bool ChgFName = false;
};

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

// Why neither modify gives a link a mode: the server's CHMOD follows it and
// would change what it points at.
inline QString FtpLinkModeRefusal()
{
    return QStringLiteral("シンボリックリンクのパーミッションは変更できません");
}

// The selection: the permission masks, the targets and the rename rule.
struct FtpModifyAllQuestion {
    FtpModifyAllSettings Settings;
    ModifyAllParams Rule;
};
