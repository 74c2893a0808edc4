#include "mainwindow/ProgramQuestions.h"

#include "foundation/ModalResult.h"
#include "ftp/forms/UnitFtpCopyOption.h"
#include "ftp/forms/UnitFtpModify.h"
#include "ftp/forms/UnitFtpModifyAll.h"

// Made without owner, as every question: they open over the asking window by
// the one rule of DialogForm.

int ProgramQuestions::AskFtpTransferMode(int& transferMode)
{
    return ::AskFtpTransferMode(transferMode, nullptr) ? mr::Ok : mr::Cancel;
}

int ProgramQuestions::AskFtpModify(FtpModifyQuestion& q)
{
    return ::AskFtpModify(q, nullptr) ? mr::Ok : mr::Cancel;
}

int ProgramQuestions::AskFtpModifyAll(FtpModifyAllQuestion& q)
{
    return ::AskFtpModifyAll(q, nullptr) ? mr::Ok : mr::Cancel;
}
