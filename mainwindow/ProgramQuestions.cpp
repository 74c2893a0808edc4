#include "mainwindow/ProgramQuestions.h"

#include "foundation/ModalResult.h"
#include "ftp/forms/UnitFtpCopyOption.h"
#include "ftp/forms/UnitFtpModify.h"
#include "ftp/forms/UnitFtpModifyAll.h"

#include <QApplication>

int ProgramQuestions::AskFtpTransferMode(int& transferMode)
{
    return ::AskFtpTransferMode(transferMode, QApplication::activeWindow()) ? mr::Ok : mr::Cancel;
}

int ProgramQuestions::AskFtpModify(FtpModifyQuestion& q)
{
    return ::AskFtpModify(q, QApplication::activeWindow()) ? mr::Ok : mr::Cancel;
}

int ProgramQuestions::AskFtpModifyAll(FtpModifyAllQuestion& q)
{
    return ::AskFtpModifyAll(q, QApplication::activeWindow()) ? mr::Ok : mr::Cancel;
}
