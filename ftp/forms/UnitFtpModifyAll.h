#pragma once
// TFormFtpModifyAll ("一括編集"): the bulk modify of an FTP pane's
// selection. The rename pages, their histories and their settings are those
// of the local bulk-modify dialog (shared in the state file); in place of
// its attribute and time-stamp groups stand the nine permission boxes, all
// grayed at first: grayed keeps the bit, checked switches it on, unchecked
// off.
#include "dialogs/UnitModifyAll.h"
#include "ftp/forms/PermissionGroup.h"

struct FtpModifyAllQuestion;

class TFormFtpModifyAll : public TFormModifyAll {
    Q_OBJECT
public:
    explicit TFormFtpModifyAll(QWidget* owner = nullptr);

    // At least one permission box is not grayed.
    bool IsPermissionChanged() const;
    // Bits to switch on (checked) and off (unchecked); both 0 while every
    // box is grayed.
    unsigned GetPermissionSet() const;
    unsigned GetPermissionClear() const;

    PermissionGroup* GroupBoxPermission; // holds the nine boxes, CheckBoxOwnerRead ... CheckBoxEtcExec
};

// The dialog as TCmdFtp::AskModifyAll: true on OK with the masks, the
// targets and the rule in q. Throws Exception when a number field of the
// chosen rename page is no integer.
bool AskFtpModifyAll(FtpModifyAllQuestion& q, QWidget* owner = nullptr);
