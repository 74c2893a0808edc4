#pragma once
// TCommand: the operation interface of a location kind (local disk, archive,
// FTP). Each backend overrides the operations it serves; the others throw
// Exception("未サポートです").
//
// Constructing a command stores the owner window and notify message in the
// command state (the last one wins); destroying the last live command deletes
// every queued worker, stopping each and waiting for it.
#include "platform/DesktopEntry.h"

#include <QEvent>
#include <QString>
#include <QStringList>

class QObject;
struct FindCriteria;
struct CopyOptions;
struct MoveOptions;
struct DeleteOptions;
namespace kelnor {
class FileData;
}

class TCommand {
public:
    TCommand(QObject* ownerWindow, QEvent::Type notifyMessage);
    virtual ~TCommand();
    TCommand(const TCommand&) = delete;
    TCommand& operator=(const TCommand&) = delete;

    // Null criteria and options stand for the defaults. initialAnswer is the
    // worker's first LastAnswer (14: apply the options' choice without asking).
    // The queueing operations return what RunOperationThread returns.
    virtual QString GetLocalCopy(bool sync, const QString& path);
    virtual bool Copy(bool sync, const QStringList& sources, const QStringList& destinations,
                      const FindCriteria* criteria, const CopyOptions* options, int initialAnswer);
    virtual bool Move(bool sync, const QStringList& sources, const QStringList& destinations,
                      const FindCriteria* criteria, const MoveOptions* options, int initialAnswer);
    virtual bool Delete(bool sync, const QStringList& sources, const FindCriteria* criteria,
                        const DeleteOptions* options, int initialAnswer);
    virtual bool DeleteToRecycleBin(bool sync, const QStringList& sources, const FindCriteria* criteria,
                                    const DeleteOptions* options, int initialAnswer);
    virtual bool MakeDir(const QString& path, bool inherit);
    virtual bool MakeFile(const QString& path);
    virtual bool Modify(const QString& folder, kelnor::FileData* entry);
    virtual bool ModifyAll(bool sync, const QStringList& sources);
    // existing: what each shortcut does with an entry at its path (the
    // user's refused, the program's own replaced). failures, when given,
    // gets the text of each link's failure, as the log gives it.
    virtual bool MakeShortCut(const QStringList& targets, const QStringList& linkPaths, const QStringList& arguments,
                              platform::ExistingShortcut existing = platform::ExistingShortcut::Refuse,
                              QStringList* failures = nullptr);
    virtual bool RenameVolumeLabel(const QString& rootPath);
    virtual bool CalcDir(bool sync, const QStringList& sources);
    virtual bool Search(bool sync, const QStringList& folders, const FindCriteria* criteria);
    virtual bool Hash(bool sync, const QStringList& sources);

    // Name of an operation carried out on the GUI thread, set before it opens
    // its log scope.
    QString OperationName;
};
