#include "ftp/FtpUntoldName.h"

#include "commands/CopyConflict.h"
#include "commands/OperationEnd.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "foundation/OperationOptions.h"
#include "ftp/FtpFindData.h"
#include "ftp/FtpMakeDir.h"
#include "ftp/FtpRemoteLookup.h"
#include "platform/PathParts.h"

#include <optional>

bool FtpUntoldName::Looked(FtpPresence found, const platform::FindData& seen)
{
    unknown_ = found == FtpPresence::Unknown;
    seen_ = seen;
    rests_ = unsettled_ = false;
    return found != FtpPresence::Absent;
}

void FtpUntoldName::Decided(const ConflictDecision& d)
{
    // The name's details may be unknown where it was found all the same:
    // that is no untold name.
    untold_ = d.Untold && unknown_;
    const bool replaces = d.Action == ConflictAction::GoAhead && d.Existing == platform::ExistingTarget::Replace;
    rests_ = replaces && (d.Asked || d.Choice.ConfrictMode == ConfrictOverwriteNewer);
    // The answer may have come long after the look.
    unsettled_ = replaces && d.Asked;
}

void FtpUntoldName::Kept(TFileOperationThread& worker, const QString& why) const
{
    if (untold_) FailItem(worker, why);
}

QString FtpUntoldName::WhyKept(const FtpRemoteLookup& remote, const QString& destination, const QString& folderNotMade,
                               const QString& untold)
{
    const QString refused = remote.NameRefusal(destination);
    if (!refused.isEmpty()) return refused;
    const QString folder = platform::ParentPath(destination);
    return remote.MayBeMissing(folder) ? FolderNotMade(remote, folder, folderNotMade) : untold;
}

bool FtpUntoldName::StillAsJudged(TFtpEx& connection, FtpRemoteLookup& remote, const QString& path, TLog1& log)
{
    if (!unsettled_) return true;
    unsettled_ = false;
    const bool timed = seen_.LastWriteTime != UnknownFileTime;
    const bool sized = seen_.Size != UnknownFileSize;
    std::optional<bool> same;
    if (timed) {
        const QString time = MdtmTimeText(connection, path);
        if (!time.isEmpty()) {
            platform::FindData now;
            MakeFtpFindData(now, seen_.Name, time, -1, MdtmZoneShift(connection));
            same = now.LastWriteTime == seen_.LastWriteTime;
        }
    }
    if (!same && sized) {
        const std::int64_t size = connection.SizeEx(path);
        if (size >= 0) same = static_cast<std::uint64_t>(size) == seen_.Size;
    }
    if (!same && (timed || sized)) {
        // Neither answers for the name now (refused for it, or it is gone):
        // its folder's listing tells, as where nothing vouches at the look
        // before a rename.
        remote.ListAnew(platform::ParentPath(path));
        platform::FindData now;
        same = remote.ListedEntry(path, now) && (!sized || now.Size == seen_.Size)
               && (!timed || now.LastWriteTime == seen_.LastWriteTime);
    }
    // Nothing seen to compare with: the rules judged what nobody knew.
    if (same.value_or(true)) return true;
    log.Append(msg::DestinationChanged);
    return false;
}
