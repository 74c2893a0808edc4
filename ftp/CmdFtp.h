#pragma once
// TCmdFtp: the command backend of FTP panes. Each instance is made for one
// operation (mainwindow/PaneCommands.h), bound to the connection of the FTP
// pane's listing source (borrowed; the source owns it) and to which panes the
// operation joins. Its questions go through Questions().
//
// On workers: Copy uploads (local to FTP) or downloads (FTP to local) after
// the transfer-options question; Move does the same and deletes the sources,
// or renames within the server between two FTP panes; Delete, CalcDir,
// Search and ModifyAll (after its question). GetLocalCopy downloads one file
// into the program's temporary folder; MakeDir and Modify act on the GUI
// thread; MakeDir refuses a path with "." or ".." in it, so a typed name
// makes its folder in the pane's folder or below. A worker on a connection whose session is shared with the pane
// always runs behind the progress window, so the pane never uses the
// connection while the worker does. The other operations (trash, new file,
// shortcut, volume label, hash) throw Exception("未サポートです").
#include "commands/Command.h"

#include <QString>
#include <memory>

class TFtpEx;
class TFileOperationThread;

class TCmdFtp : public TCommand {
public:
    // Which panes an operation joins. A one-pane operation on an FTP pane is
    // SrcRemote_DstRemote.
    enum class TDirection { None, SrcNormal_DstRemote, SrcRemote_DstNormal, SrcRemote_DstRemote };

    // The main window passes itself and appevent::RefreshPanes, the
    // connection of the FTP pane the operation concerns (not owned) and the
    // program's temporary folder, where local copies go.
    TCmdFtp(QObject* ownerWindow, QEvent::Type notifyMessage, TFtpEx* connection = nullptr,
            TDirection direction = TDirection::None, const QString& tempFolder = QString());
    ~TCmdFtp() override;

    TFtpEx* Connection = nullptr;
    TDirection Direction = TDirection::None;
    QString TempFolder;

    // Throws "接続情報がありません。" without a connection, "未サポートです"
    // for a direction other than the two between a local and an FTP pane.
    // True without a worker when the question is cancelled.
    bool Copy(bool sync, const QStringList& sources, const QStringList& destinations, const FindCriteria* criteria,
              const CopyOptions* options, int initialAnswer) override;
    // The local copy of one remote file: TempFolder/<its name>, downloaded
    // on the pane's own connection behind the progress window, an older
    // copy replaced while it is as downloaded; one the user saved into stays
    // and the fresh copy goes into a new folder inside TempFolder
    // (commands/LocalCopies.h). TempFolder here is the folder of the
    // program's own that stands for it (platform::HoldProgramTempFolder).
    // Throws when the download fails or is stopped, or the copy did not land
    // in that folder.
    QString GetLocalCopy(bool sync, const QString& path) override;
    bool CalcDir(bool sync, const QStringList& sources) override;
    // Throws "接続していません。更新等で接続してください" without a
    // connected connection, before anything is logged; false (logged) when
    // the server refuses.
    bool MakeDir(const QString& path, bool inherit) override;
    // Upload-and-delete, download-and-delete (after the transfer-options
    // question) or a move within the server (renames, no question), by
    // Direction. Throws as Copy does.
    bool Move(bool sync, const QStringList& sources, const QStringList& destinations, const FindCriteria* criteria,
              const MoveOptions* options, int initialAnswer) override;
    // Deletes remote entries on a worker; initialAnswer is not used (a
    // server has no read-only question). Throws "接続情報がありません。"
    // without a connection.
    bool Delete(bool sync, const QStringList& sources, const FindCriteria* criteria, const DeleteOptions* options,
                int initialAnswer) override;

    // Two FTP panes that one operation may join: both connected to the same
    // host and port as the same user.
    static bool SameSite(const TFtpEx* a, const TFtpEx* b);

    // --- Search, modify and bulk modify (CmdFtpModify.cpp) ------------------
    // The search worker; its hits go to the main window's result window.
    // Throws "接続情報がありません。" without a connection.
    bool Search(bool sync, const QStringList& folders, const FindCriteria* criteria) override;
    // Permissions and name of one entry, on the GUI thread: a CHMOD when a
    // permission box was clicked (not sent when the entry's untouched bits
    // are unknown), a rename when the name was edited (a plain name that
    // does not exist yet; the entry itself does not count for a name that
    // differs in letter case alone, where no other entry has that name in
    // any case). The new name is held as a worker's store holds it; one
    // another job holds for 2 s fails the rename. Neither is sent for a
    // name the folder's listing gives two entries or cannot tell (the
    // items fail).
    // False when asked and cancelled or when a step
    // failed (logged). Throws "接続していません。更新等で接続してください"
    // without a connected connection, before anything is logged.
    bool Modify(const QString& folder, kelnor::FileData* entry) override;
    // The bulk-modify worker after the question; true without a worker
    // when cancelled or when there is nothing to do.
    bool ModifyAll(bool sync, const QStringList& sources) override;

private:
    TFtpEx& RequireConnection() const;
    std::unique_ptr<TFileOperationThread> MakeUploadThread(const QStringList& sources, const QStringList& destinations,
                                                           const FindCriteria* criteria, const CopyOptions* options,
                                                           int initialAnswer);
    std::unique_ptr<TFileOperationThread> MakeDownloadThread(const QStringList& sources,
                                                             const QStringList& destinations,
                                                             const FindCriteria* criteria,
                                                             const CopyOptions* options, int initialAnswer);
    std::unique_ptr<TFileOperationThread> MakeUploadMoveThread(const QStringList& sources,
                                                               const QStringList& destinations,
                                                               const FindCriteria* criteria,
                                                               const MoveOptions* options, int initialAnswer);
    std::unique_ptr<TFileOperationThread> MakeDownloadMoveThread(const QStringList& sources,
                                                                 const QStringList& destinations,
                                                                 const FindCriteria* criteria,
                                                                 const MoveOptions* options, int initialAnswer);
    std::unique_ptr<TFileOperationThread> MakeRemoteMoveThread(const QStringList& sources,
                                                               const QStringList& destinations,
                                                               const FindCriteria* criteria,
                                                               const MoveOptions* options, int initialAnswer);
    // The common tail: no worker is a success; a shared session is modal.
    bool RunWorker(std::unique_ptr<TFileOperationThread> worker, bool sync);
};
