#pragma once
// TFtpCalcDir: the FTP folder-size worker ("FtpCalcDir"). Walks the
// selected remote entries (all in one folder) with TDirFtpCalcDir and writes
// the size table to the operation log; posts nothing at its end. A folder
// below the selection that cannot be listed makes the operation fail after
// the walk (the table is still written), and so does one the walk does not
// enter (ftpsearch::WalkPath); the rows that miss either are marked. A link
// counts as a file of its own size.
#include "ftp/FtpThread.h"

#include <QStringList>

class TFtpCalcDir : public TFtpThread {
public:
    TFtpCalcDir(TFtpEx* connection, const QStringList& sources, const OperationContext& context);
    ~TFtpCalcDir() override;

    const QStringList Sources;

protected:
    void Execute() override;
};
