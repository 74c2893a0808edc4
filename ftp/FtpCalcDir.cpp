/*
 * Runs the folder-size walk over the selected remote entries on the worker thread, starting from
 * the parent folder of the first entry.
 */
#include "ftp/FtpCalcDir.h"

#include "ftp/DirSearchFtp.h"
#include "platform/PathParts.h"

TFtpCalcDir::TFtpCalcDir(TFtpEx* connection, const QStringList& sources, const OperationContext& context)
    : TFtpThread(connection, QStringLiteral("FtpCalcDir"), context), Sources(sources)
{
}

TFtpCalcDir::~TFtpCalcDir() { TerminateAndWait(); }

void TFtpCalcDir::Execute()
{
    RunFtpOperation(-1, [this] {
        if (Sources.isEmpty()) return;
        const QString start = platform::ParentPath(Sources.first());
        TDirFtpCalcDir walker(*this, Connection(), start);
        try {
            walker.WalkList(Sources);
        } catch (...) {
            walker.WriteReport(SizeCounted::Partly);
            throw;
        }
        walker.WriteReport(SizeCounted::All);
    });
}
