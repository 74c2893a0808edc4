/*
 * Turns each file command into a worker object and hands it to RunOperationThread, returning that
 * call's result and passing sync through unchanged. Copy, Move and the two deletes forward their
 * criteria, options and first answer to the worker's constructor. CopyFiles uses a TFileCopy
 * constructor that takes a conflict mode and a post-action instead. GetLocalCopy returns the path
 * it is given.
 */
#include "commands/CmdFile.h"

#include "commands/FileCopy.h"
#include "commands/FileDelete.h"
#include "commands/FileMove.h"
#include "commands/OperationQueue.h"

#include <memory>

TCmdFile::TCmdFile(QObject* ownerWindow, QEvent::Type notifyMessage) : TCommand(ownerWindow, notifyMessage) {}

TCmdFile::~TCmdFile() = default;

QString TCmdFile::GetLocalCopy(bool, const QString& path)
{
    return path;
}

bool TCmdFile::Copy(bool sync, const QStringList& sources, const QStringList& destinations,
                    const FindCriteria* criteria, const CopyOptions* options, int initialAnswer)
{
    return RunOperationThread(std::make_unique<TFileCopy>(sources, destinations, criteria, options, initialAnswer),
                              sync);
}

bool TCmdFile::Move(bool sync, const QStringList& sources, const QStringList& destinations,
                    const FindCriteria* criteria, const MoveOptions* options, int initialAnswer)
{
    return RunOperationThread(std::make_unique<TFileMove>(sources, destinations, criteria, options, initialAnswer),
                              sync);
}

bool TCmdFile::Delete(bool sync, const QStringList& sources, const FindCriteria* criteria,
                      const DeleteOptions* options, int initialAnswer)
{
    // The last argument, false here and true in DeleteToRecycleBin, is the only difference between
    // the two methods.
    return RunOperationThread(std::make_unique<TFileDelete>(sources, criteria, options, initialAnswer, false), sync);
}

bool TCmdFile::DeleteToRecycleBin(bool sync, const QStringList& sources, const FindCriteria* criteria,
                                  const DeleteOptions* options, int initialAnswer)
{
    return RunOperationThread(std::make_unique<TFileDelete>(sources, criteria, options, initialAnswer, true), sync);
}

bool TCmdFile::CopyFiles(bool sync, const QStringList& sources, const QStringList& destinations, int confrictMode,
                         int initialAnswer, const QString& postAction, const QString& postActionDir)
{
    // confrictMode, postAction and postActionDir go to TFileCopy as given, and no criteria or
    // options are passed.
    return RunOperationThread(std::make_unique<TFileCopy>(sources, destinations, confrictMode, initialAnswer,
                                                          postAction, postActionDir),
                              sync);
}
