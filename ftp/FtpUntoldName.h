#pragma once
// FtpUntoldName: what the conflict rules of a walk that puts files on a
// server (the upload, the upload-move, the move within the server) met at
// the name a file is to take. Where nothing told whether a file stands
// there (the lookup's FtpPresence::Unknown: a name the server withholds, a
// folder nothing can look into) and the rules kept it without a question
// (ConflictDecision::Untold), the file was not put there, and not because
// one was there: its item fails saying so (Kept), so the job does not end
// as done. A name found whose size and time alone are unknown (MLST alone
// answered) was told of. One object per file in hand.
#include "ftp/FtpEx.h"

#include <QString>

struct ConflictDecision;
class TFileOperationThread;

class FtpUntoldName {
public:
    // Notes what the lookup found at the name looked at last; true where a
    // file is there or may be (the conflict rules decide).
    bool Looked(FtpPresence found)
    {
        unknown_ = found == FtpPresence::Unknown;
        return found != FtpPresence::Absent;
    }
    // Whether nothing told of the name looked at last.
    bool Unknown() const { return unknown_; }
    // Notes the rules' decision about the name looked at last.
    void Decided(const ConflictDecision& d);
    // The file was not put at its name: where the last decision kept it,
    // unasked, at a name nothing told of, its item fails with why.
    void Kept(TFileOperationThread& worker, const QString& why) const;

private:
    bool unknown_ = false;
    bool untold_ = false;
};
