#pragma once
// TCmdArc: the command backend of a pane that shows the inside of an
// archive. For an operation on an archive pane the pane commands
// (mainwindow/PaneCommands.h) make an instance bound to the archiver that
// listed the archive (DllName), the archive's path (ArchiveFile) and the
// program's temporary folder (TempFolder). The window's own instance serves
// UnPack and Pack on local panes. The operations run on the GUI thread; each
// call into an archiver library works on a thread of its own behind the modal
// progress window, which shows how far it is and stops it (its button, Esc):
// the item and the operation then say 中止 in the log, nothing more is begun,
// a stopped pack leaves no archive (an existing one as it was), a stopped
// extraction only the files it had named whole, and a stopped copy out or
// local copy nothing. The copy out of the extraction folder runs on a local
// copy worker, synchronous or queued.
//
// An encrypted entry is extracted with the password that Questions() asks
// for (once per operation); the password reaches the library only. No entry
// is ever written outside the folder it is extracted into: the libraries
// refuse such names, and a copy source is only ever a path below the
// extraction folder.
#include "commands/Command.h"

class TLog1;

#include <QStringList>

#include <memory>

class TArchiverOpe;

class TCmdArc : public TCommand {
public:
    // The main window passes itself and appevent::RefreshPanes.
    TCmdArc(QObject* ownerWindow, QEvent::Type notifyMessage);
    ~TCmdArc() override;

    // path: the entry's path inside the archive ("docs/a.txt"). Returns the
    // extracted file below TempFolder, writable: TempFolder + path, or, when
    // an earlier copy there changed since it was made (the user saved into
    // it), the same path in a new folder inside TempFolder, the earlier copy
    // kept (commands/LocalCopies.h). Throws "解凍に失敗または中止しました。"
    // when the extraction fails or no archiver of that name can be made (and
    // for an entry that is a symbolic link, with a line that names it and
    // where it leads: what it leads to was not extracted with it, and nothing
    // is opened or written through it), the factories' errors ("DLL not
    // found"), and SpecialFileError where a FIFO, socket or device took the
    // archive's place (platform/OpenForReading.h): never waited on.
    QString GetLocalCopy(bool sync, const QString& path) override;
    // sources: paths inside the archive, a folder ending in "/". Extracts
    // them into a fresh folder below TempFolder and hands them to a local copy
    // worker, which removes that folder at its end. A symbolic link arrives
    // as the link it is, wherever it leads. Returns false when nothing
    // could be copied (every extraction failed, or the copy did not start).
    bool Copy(bool sync, const QStringList& sources, const QStringList& destinations, const FindCriteria* criteria,
              const CopyOptions* options, int initialAnswer) override;
    bool UnPackCopy(bool sync, const QString& dllName, const QString& archiveFile, const QStringList& sources,
                    const QStringList& destinations, int confrictMode, int initialAnswer);

    // Extracts whole archives, archives[i] into folders[i] (two lists of equal
    // length). One that fails or is declined does not stop the others; the
    // result lists the archives that failed. A compressed stream's closing
    // check that the library gave up is noted on the 成功 line.
    QStringList UnPack(const QStringList& archives, const QStringList& folders);
    // Asks for the archive's name and archiver (Questions().AskPack), then
    // packs names (inside sourceFolder, which ends in "/") into an archive in
    // the folder of archivePath. The name of archivePath only proposes the
    // archive's name; where it is no plain name (".."), the source folder's
    // name is proposed. False when nothing was packed; the log says why (a
    // name typed that is no plain name is refused).
    bool Pack(const QString& sourceFolder, const QStringList& names, const QString& archivePath);

    // File name of the archiver that listed the pane's archive; empty in the
    // instance that only packs and unpacks.
    QString DllName;
    // Full path of the archive shown in the pane; empty until set.
    QString ArchiveFile;
    // The program's temporary folder. The copies go into the folder of the
    // program's own that stands for it when they are made: a fresh one once
    // it is gone or no longer the program's own
    // (platform::HoldProgramTempFolder), and each is checked to have landed
    // in the folder held, else the operation fails.
    QString TempFolder;

private:
    // The refresh of the other pane goes to the window this backend was made
    // for, whatever backends were made after it.
    void PostRefreshOtherPane() const;
    std::unique_ptr<TArchiverOpe> MakeOpe(const QString& dllName) const;

    QObject* const ownerWindow_;
    const QEvent::Type notifyMessage_;

    // The mp3 page of the pack dialog: encodes names (in sourceFolder) to
    // outputFolder + stem + ".mp3" through Questions().AskEncodeMp3. Throws
    // "Cancel" when the user stops it; false after an encoder error.
    bool EncodeMp3(const QString& sourceFolder, const QStringList& names, const QString& outputFolder,
                   const QString& options, TLog1& log);
    // Extracts one entry (or folder) with ope, asking for the password once
    // when the library says it needs one. password carries it between calls.
    bool ExtractWithPassword(TArchiverOpe& ope, bool folder, const QString& archive, const QString& target,
                             const QString& entry, QString& password, bool& declined);
};
