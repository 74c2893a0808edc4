#pragma once
// FtpUntoldName: what the conflict rules of a walk that puts files on a
// server (the upload, the upload-move, the move within the server) met at
// the name a file is to take, and judged of it. One object per file in
// hand.
// - Where nothing told whether a file stands there (the lookup's
//   FtpPresence::Unknown: a name the server withholds, a folder nothing can
//   look into) and the rules kept it (ConflictDecision::Untold, asked or
//   not), the file was not put there, and not because one was there: its
//   item fails saying so (Kept), so the job does not end as done. A name
//   found whose size and time alone are unknown (MLST alone answered) was
//   told of.
// - Where the rules chose to replace what they saw there and their choice
//   rests on it (overwrite when newer, or the user's answer to the question
//   that showed it), a wait between their look and the name given (the
//   transfer, the question itself) may have let another client store or
//   delete there: right before the name is given, StillAsJudged looks once
//   more, and a change sends the file back to the rules
//   ("コピー先が変更されました...", as the local copy says), which judge
//   what stands there now, asking again where they asked before.
#include "ftp/FtpEx.h"
#include "platform/FindFile.h"

#include <QString>

struct ConflictDecision;
class FtpRemoteLookup;
class TFileOperationThread;
class TLog1;

class FtpUntoldName {
public:
    // Notes what the lookup found at the name looked at last, and what the
    // rules see of it (seen); true where a file is there or may be (the
    // conflict rules decide).
    bool Looked(FtpPresence found, const platform::FindData& seen);
    // Whether nothing told of the name looked at last.
    bool Unknown() const { return unknown_; }
    // Notes the rules' decision about the name looked at last.
    void Decided(const ConflictDecision& d);
    // The file was not put at its name: where the last decision kept it at
    // a name nothing told of, its item fails with why.
    void Kept(TFileOperationThread& worker, const QString& why) const;
    // Why such a file is kept at destination: the host's words where it
    // refuses the name itself (FtpRemoteLookup::NameRefusal); the folder's
    // reason (folderNotMade, FolderNotMade) where its MKD was refused and
    // nothing showed it there since, so nothing inside can be told of;
    // else untold.
    static QString WhyKept(const FtpRemoteLookup& remote, const QString& destination, const QString& folderNotMade,
                           const QString& untold);

    // Time passed since the rules' look (the file's transfer): a decision
    // to replace that rests on what stood there is looked at again.
    void Waited() { unsettled_ = rests_; }
    // Right before the name path is given to a file that replaces what the
    // rules judged there: true where that still stands as they saw it, or
    // where nothing since could have changed their decision (no question,
    // no wait, or a choice that rests on nothing there, as "overwrite" given
    // for all). Otherwise it asks one question of the name: MDTM where the
    // rules saw a time, else (or where MDTM gives none) SIZE where they saw
    // a size; where neither answers for the name now (refused for it, or it
    // is gone), the folder listed anew tells (remote). A time or size other
    // than seen, or no such file now, is a change: false, with
    // "コピー先が変更されました..." on log. Transport failures and the stop
    // pass on.
    bool StillAsJudged(TFtpEx& connection, FtpRemoteLookup& remote, const QString& path, TLog1& log);

private:
    bool unknown_ = false;
    bool untold_ = false;
    platform::FindData seen_;
    bool rests_ = false;     // the last decision replaces, resting on what it saw
    bool unsettled_ = false; // and something may have changed there since
};
