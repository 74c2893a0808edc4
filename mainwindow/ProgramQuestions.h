#pragma once
// The program's questions: the common dialogs, the archive dialogs and the
// FTP transfer, modify and bulk-modify dialogs. The program entry installs
// this one for the program's life.
#include "archive/forms/ArchiveQuestions.h"

class ProgramQuestions : public ArchiveQuestions {
public:
    int AskFtpTransferMode(int& transferMode) override;
    int AskFtpModify(FtpModifyQuestion& q) override;
    int AskFtpModifyAll(FtpModifyAllQuestion& q) override;
};
