#include "ftp/FtpUntoldName.h"

#include "commands/CopyConflict.h"
#include "commands/OperationEnd.h"

void FtpUntoldName::Decided(const ConflictDecision& d)
{
    // The name's details may be unknown where it was found all the same:
    // that is no untold name.
    untold_ = d.Untold && unknown_;
}

void FtpUntoldName::Kept(TFileOperationThread& worker, const QString& why) const
{
    if (untold_) FailItem(worker, why);
}
