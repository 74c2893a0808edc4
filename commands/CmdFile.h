#pragma once
// TCmdFile: the command backend of a pane that shows a local folder. Copy,
// move and the two deletions build a worker (FileCopy.h, FileMove.h,
// FileDelete.h) and hand it to the operation queue (RunOperationThread):
// sync runs it at once behind the progress window and returns its
// Succeeded; otherwise it is queued and the result is true.
//
// The other operations of the interface live in files of their own:
// MakeDir, MakeFile, Modify, MakeShortCut and RenameVolumeLabel on the GUI
// thread, and ModifyAll, CalcDir, Search and Hash with their workers.
#include "commands/Command.h"

class TCmdFile : public TCommand {
public:
    // The main window passes itself and appevent::RefreshPanes.
    TCmdFile(QObject* ownerWindow, QEvent::Type notifyMessage);
    ~TCmdFile() override;

    // A local entry needs no copy: the path itself.
    QString GetLocalCopy(bool sync, const QString& path) override;
    bool Copy(bool sync, const QStringList& sources, const QStringList& destinations, const FindCriteria* criteria,
              const CopyOptions* options, int initialAnswer) override;
    bool Move(bool sync, const QStringList& sources, const QStringList& destinations, const FindCriteria* criteria,
              const MoveOptions* options, int initialAnswer) override;
    bool Delete(bool sync, const QStringList& sources, const FindCriteria* criteria, const DeleteOptions* options,
                int initialAnswer) override;
    bool DeleteToRecycleBin(bool sync, const QStringList& sources, const FindCriteria* criteria,
                            const DeleteOptions* options, int initialAnswer) override;

    // On the GUI thread, each with a log scope of its own; true when the
    // scope counted no failure (CmdFileMake.cpp). MakeShortCut writes
    // Desktop Entry files; RenameVolumeLabel throws "未サポートです" (there
    // are no volume labels here).
    bool MakeDir(const QString& path, bool inherit) override;
    bool MakeFile(const QString& path) override;
    bool Modify(const QString& folder, kelnor::FileData* entry) override;
    bool MakeShortCut(const QStringList& targets, const QStringList& linkPaths, const QStringList& arguments,
                      platform::ExistingShortcut existing = platform::ExistingShortcut::Refuse,
                      QStringList* failures = nullptr) override;
    bool RenameVolumeLabel(const QString& rootPath) override;
    // The dialog ones ask through Questions() first: ModifyAll returns true
    // and Hash false when it is cancelled (CmdFileWorkers.cpp).
    bool ModifyAll(bool sync, const QStringList& sources) override;
    bool CalcDir(bool sync, const QStringList& sources) override;
    bool Search(bool sync, const QStringList& folders, const FindCriteria* criteria) override;
    bool Hash(bool sync, const QStringList& sources) override;

    // Copies entries out of a folder (the archive backend's extraction
    // folder) with the default filters and confrictMode for conflicts;
    // postAction "DelDirSilent" removes postActionDir silently when the copy
    // ends, also after a failure or a stop. Reads no object state.
    static bool CopyFiles(bool sync, const QStringList& sources, const QStringList& destinations, int confrictMode,
                          int initialAnswer, const QString& postAction, const QString& postActionDir);
};
