/*
 * Carries out file commands for a pane that has an FTP server on one side, through the pane's
 * TFtpEx connection. Copy and Move pick a worker from Direction: upload or download, plus a rename
 * on the server for Move. Data transfers first ask the transfer-mode question, and a cancel yields
 * no worker. RunWorker starts the worker, and waits for it when asked to or when the connection is
 * shared with the pane. GetLocalCopy downloads one remote file into the program's temp folder and
 * checks where it landed; MakeDir runs on the calling thread and logs itself.
 */
#include "ftp/CmdFtp.h"

#include "commands/LocalCopies.h"
#include "commands/OperationEnd.h"
#include "commands/OperationQueue.h"
#include "foundation/AppLogs.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "foundation/ModalResult.h"
#include "foundation/PathUtil.h"
#include "foundation/UserQuestions.h"
#include "ftp/FtpCalcDir.h"
#include "ftp/FtpDelete.h"
#include "ftp/FtpDownload.h"
#include "ftp/FtpDownloadMove.h"
#include "ftp/FtpEx.h"
#include "ftp/FtpMove.h"
#include "ftp/FtpUpload.h"
#include "ftp/FtpUploadMove.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/FindFile.h"
#include "platform/OpenFolder.h"
#include "platform/PathParts.h"
#include "platform/ProgramTempFolder.h"

#include <algorithm>

namespace {

const QString NoConnection = QStringLiteral("接続情報がありません。");
const QString NotConnected = QStringLiteral("接続していません。更新等で接続してください");

// The transfer-options question, answered into the connection; false when
// it was cancelled.
bool AskTransferMode(TFtpEx& connection)
{
    // The question starts from the connection's current mode; a cancel leaves TransferMode
    // untouched.
    int mode = connection.TransferMode;
    if (Questions().AskFtpTransferMode(mode) != mr::Ok) return false;
    connection.TransferMode = mode;
    return true;
}

} // namespace

TCmdFtp::TCmdFtp(QObject* ownerWindow, QEvent::Type notifyMessage, TFtpEx* connection, TDirection direction,
                 const QString& tempFolder)
    : TCommand(ownerWindow, notifyMessage), Connection(connection), Direction(direction), TempFolder(tempFolder)
{
}

TCmdFtp::~TCmdFtp() = default;

bool TCmdFtp::SameSite(const TFtpEx* a, const TFtpEx* b)
{
    // A null on either side never counts as the same site.
    return a && b && a->SameConnection(*b);
}

TFtpEx& TCmdFtp::RequireConnection() const
{
    // Throwing here lets every worker builder use a reference without checking it for null.
    if (!Connection) throw Exception(NoConnection);
    return *Connection;
}

bool TCmdFtp::RunWorker(std::unique_ptr<TFileOperationThread> worker, bool sync)
{
    // A null worker means the transfer question was cancelled; that counts as success and runs
    // nothing.
    if (!worker) return true;
    // Connection is non-null here because every worker is built through RequireConnection. A
    // shared session always runs synchronously, so the pane does not use the connection while the
    // worker holds it.
    return RunOperationThread(std::move(worker), sync || Connection->ShareSession);
}

std::unique_ptr<TFileOperationThread> TCmdFtp::MakeUploadThread(const QStringList& sources,
                                                                const QStringList& destinations,
                                                                const FindCriteria* criteria,
                                                                const CopyOptions* options, int initialAnswer)
{
    TFtpEx& c = RequireConnection();
    // On a cancel this returns null, and Copy then returns true without transferring anything.
    if (!AskTransferMode(c)) return nullptr;
    return std::make_unique<TFtpUpload>(&c, sources, destinations, criteria, options, initialAnswer,
                                        CurrentOperationContext());
}

std::unique_ptr<TFileOperationThread> TCmdFtp::MakeDownloadThread(const QStringList& sources,
                                                                  const QStringList& destinations,
                                                                  const FindCriteria* criteria,
                                                                  const CopyOptions* options, int initialAnswer)
{
    TFtpEx& c = RequireConnection();
    if (!AskTransferMode(c)) return nullptr;
    return std::make_unique<TFtpDownload>(&c, sources, destinations, criteria, options, initialAnswer,
                                          CurrentOperationContext());
}

bool TCmdFtp::Copy(bool sync, const QStringList& sources, const QStringList& destinations,
                   const FindCriteria* criteria, const CopyOptions* options, int initialAnswer)
{
    std::unique_ptr<TFileOperationThread> worker;
    switch (Direction) {
    case TDirection::SrcNormal_DstRemote:
        worker = MakeUploadThread(sources, destinations, criteria, options, initialAnswer);
        break;
    case TDirection::SrcRemote_DstNormal:
        worker = MakeDownloadThread(sources, destinations, criteria, options, initialAnswer);
        break;
    default:
        // There is no copy within one server.
        throw Exception(msg::NotSupported);
    }
    return RunWorker(std::move(worker), sync);
}

QString TCmdFtp::GetLocalCopy(bool, const QString& path)
{
    TFtpEx& c = RequireConnection();
    // The local file takes only the last part of the remote path.
    const QString name = platform::LastPart(path);
    // The name comes from the server's listing and becomes a local path.
    if (!IsPlainName(name)) throw Exception(QStringLiteral("ファイル名が不正です(") + path + QLatin1Char(')'));
    // The program's own folder that stands for it now: one that is gone or
    // not the program's own gives way to a fresh one.
    const std::unique_ptr<platform::OpenFolder> held = platform::HoldProgramTempFolder(TempFolder);
    QString folder = held->Path();
    // The folder is made to end in exactly one slash before the name is placed in it.
    if (!folder.endsWith(u'/')) folder += u'/';
    // A copy the user saved into stays; the fresh one goes beside it.
    LocalCopyPlace place(folder, name, OperationLog());
    const QString local = place.Path();

    CopyOptions overwrite = DefaultCopyOptions;
    // The download overwrites whatever sits at local; together with mr::YesToAll, no conflict
    // question is asked.
    overwrite.ConfrictMode = ConfrictOverwrite;
    // The download uses the pane's own connection, behind the progress
    // window, so the pane waits for it.
    const bool shared = c.ShareSession;
    // ShareSession goes back to its old value on both paths: the catch restores it before
    // rethrowing.
    c.ShareSession = true;
    bool ok = false;
    try {
        ok = RunOperationThread(std::make_unique<TFtpDownload>(&c, QStringList{path}, QStringList{local}, nullptr,
                                                               &overwrite, mr::YesToAll, CurrentOperationContext()),
                                true);
    } catch (...) {
        c.ShareSession = shared;
        throw;
    }
    c.ShareSession = shared;
    // An old copy must not be opened as if it were the new one.
    if (!ok) throw Exception(QStringLiteral("ダウンロードに失敗しました(") + path + QLatin1Char(')'));
    // It must have landed in the folder held, not in one another program put
    // under its path meanwhile.
    if (!platform::IsInFolder(*held, local))
        throw Exception(QStringLiteral("一時フォルダの外に書かれました: ") + local);
    // Done is reached only after the download and the folder check have both passed.
    place.Done();
    return local;
}

bool TCmdFtp::CalcDir(bool sync, const QStringList& sources)
{
    return RunWorker(std::make_unique<TFtpCalcDir>(&RequireConnection(), sources, CurrentOperationContext()), sync);
}

bool TCmdFtp::MakeDir(const QString& path, bool)
{
    // A session that the server ended still counts as usable here. With no connection the call
    // throws instead of returning false.
    if (!Connection || !(Connection->Connected() || Connection->EndedByServer())) throw Exception(NotConnected);
    OperationName = QStringLiteral("MakeDirFtp");
    TLog1 scope(OperationName, OperationLog());
    scope.Start();
    scope.BeginItem(OperationName, path);
    try {
        // The name typed is joined to the pane's folder as it stands: "." or
        // ".." in it would make the folder somewhere else.
        const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
        if (parts.isEmpty() || !std::all_of(parts.begin(), parts.end(), IsPlainName))
            throw Exception(QStringLiteral("ファイル名が不正です(") + path + QLatin1Char(')'));
        Connection->MakeDirEx(path);
    } catch (const std::exception& e) {
        scope.FailException(e);
        return false;
    }
    // The success entry carries the server's reply to the last command; the end notification is
    // posted only on success.
    scope.Success(TFtpEx::ReplyMessage(Connection->LastCmdResult));
    EndNotification::FromContext(CurrentOperationContext()).Post(1);
    return true;
}

// --- Moves and delete -------------------------------------------------------------------

std::unique_ptr<TFileOperationThread> TCmdFtp::MakeUploadMoveThread(const QStringList& sources,
                                                                    const QStringList& destinations,
                                                                    const FindCriteria* criteria,
                                                                    const MoveOptions* options, int initialAnswer)
{
    TFtpEx& c = RequireConnection();
    if (!AskTransferMode(c)) return nullptr;
    return std::make_unique<TFtpUploadMove>(&c, sources, destinations, criteria, options, initialAnswer,
                                            CurrentOperationContext());
}

std::unique_ptr<TFileOperationThread> TCmdFtp::MakeDownloadMoveThread(const QStringList& sources,
                                                                      const QStringList& destinations,
                                                                      const FindCriteria* criteria,
                                                                      const MoveOptions* options, int initialAnswer)
{
    TFtpEx& c = RequireConnection();
    if (!AskTransferMode(c)) return nullptr;
    return std::make_unique<TFtpDownloadMove>(&c, sources, destinations, criteria, options, initialAnswer,
                                              CurrentOperationContext());
}

std::unique_ptr<TFileOperationThread> TCmdFtp::MakeRemoteMoveThread(const QStringList& sources,
                                                                    const QStringList& destinations,
                                                                    const FindCriteria* criteria,
                                                                    const MoveOptions* options, int initialAnswer)
{
    TFtpEx& c = RequireConnection();
    // Renames carry no data; nothing to ask about the transfer.
    c.TransferType = ftBinary;
    return std::make_unique<TFtpMove>(&c, sources, destinations, criteria, options, initialAnswer,
                                      CurrentOperationContext());
}

bool TCmdFtp::Move(bool sync, const QStringList& sources, const QStringList& destinations,
                   const FindCriteria* criteria, const MoveOptions* options, int initialAnswer)
{
    std::unique_ptr<TFileOperationThread> worker;
    switch (Direction) {
    case TDirection::SrcRemote_DstRemote:
        worker = MakeRemoteMoveThread(sources, destinations, criteria, options, initialAnswer);
        break;
    case TDirection::SrcRemote_DstNormal:
        worker = MakeDownloadMoveThread(sources, destinations, criteria, options, initialAnswer);
        break;
    case TDirection::SrcNormal_DstRemote:
        worker = MakeUploadMoveThread(sources, destinations, criteria, options, initialAnswer);
        break;
    default:
        // Local-to-local moves are not handled by this command.
        throw Exception(msg::NotSupported);
    }
    return RunWorker(std::move(worker), sync);
}

bool TCmdFtp::Delete(bool sync, const QStringList& sources, const FindCriteria* criteria,
                     const DeleteOptions* options, int)
{
    // The initial answer is not used here, and no transfer question is asked before deleting.
    return RunWorker(
        std::make_unique<TFtpDelete>(&RequireConnection(), sources, criteria, options, CurrentOperationContext()),
        sync);
}
