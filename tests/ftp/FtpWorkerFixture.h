#pragma once
// What the FTP worker tests (GoogleTest) share: a server and a local
// temporary folder, the captured operation log, a main window that records
// the refresh requests, the progress window and scripted conflict answers,
// local trees read and written whole, a server folder's names, running a
// worker to its end with the event loop turning (its questions reach the
// GUI thread through it), the pane's own modify of one entry, and an upload
// stopped while it waits for a slow server's reply.
#include "FtpServerFixture.h"

#include "../foundation/TestApp.h"
#include "commands/CopyConflict.h"
#include "commands/FileOperationThread.h"
#include "commands/OperationQueue.h"
#include "filelist/core/FileData.h"
#include "foundation/AppEvents.h"
#include "foundation/FtpModifyQuestions.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"
#include "ftp/CmdFtp.h"
#include "ftp/FtpThread.h"
#include "ftp/FtpUpload.h"
#include "ftp/FtpUploadMove.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <cstdint>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Relative path -> contents ("<dir>" for folders).
using Tree = std::map<QString, QByteArray>;

// Every entry below root.
inline Tree TreeOf(const QString& root)
{
    Tree out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = path.mid(root.size() + 1);
        if (it.fileInfo().isDir()) {
            out[rel] = "<dir>";
        } else {
            QFile f(path);
            out[rel] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
        }
    }
    return out;
}

// The names in a server folder, hidden ones too.
inline QStringList NamesIn(const FtpServer& server, const QString& rel)
{
    return QDir(server.Local(rel)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The captured log as one text.
inline QString Joined(CapturedLog& log) { return log.Lines().join(u'\n'); }

inline void WriteFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Starts a worker and spins the event loop (its questions run there) until
// it has ended; then delivers what it posted.
inline void RunWorker(TFileOperationThread& worker)
{
    worker.StartNow();
    QElapsedTimer t;
    t.start();
    while (!worker.IsFinished() && t.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(worker.IsFinished());
    worker.WaitIfStarted();
    QCoreApplication::sendPostedEvents();
}

// The upload (move: the upload-move) of sources to dests with the default
// filters and options (or the conflict mode given; the worker copies its
// options), each conflict settled by the rule without a question.
inline std::unique_ptr<TFileOperationThread> UploadWorker(bool move, TFtpEx& pane, const QStringList& sources,
                                                          const QStringList& dests, std::optional<int> conflictMode = {})
{
    if (move) {
        MoveOptions o;
        if (conflictMode) o.ConfrictMode = *conflictMode;
        return std::make_unique<TFtpUploadMove>(&pane, sources, dests, nullptr, conflictMode ? &o : nullptr,
                                                mr::YesToAll, CurrentOperationContext());
    }
    CopyOptions o;
    if (conflictMode) o.ConfrictMode = *conflictMode;
    return std::make_unique<TFtpUpload>(&pane, sources, dests, nullptr, conflictMode ? &o : nullptr, mr::YesToAll,
                                        CurrentOperationContext());
}

// A transfer worker that stops itself at the first piece of the transfer.
template <typename Worker>
class StopInTransfer : public Worker {
public:
    using Worker::Worker;

protected:
    void FtpWork(TWorkMode m, std::int64_t n) override
    {
        if (n > 0) this->Stop();
        Worker::FtpWork(m, n);
    }
};

// A transfer worker that runs Meanwhile (once, on its own thread) at the
// first piece of a file's transfer (a listing has no total): what another
// program does while a file is on its way.
template <typename Worker>
class MeanwhileInTransfer : public Worker {
public:
    using Worker::Worker;
    std::function<void()> Meanwhile;

protected:
    void FtpWork(TWorkMode m, std::int64_t n) override
    {
        if (n > 0 && this->TransferTotal > 0 && Meanwhile) std::exchange(Meanwhile, nullptr)();
        Worker::FtpWork(m, n);
    }
};

// Runs workers at once, spinning the event loop until all have ended.
inline void RunWorkersTogether(const std::vector<TFileOperationThread*>& workers)
{
    for (TFileOperationThread* w : workers) w->StartNow();
    QElapsedTimer t;
    t.start();
    const auto finished = [&] {
        for (TFileOperationThread* w : workers)
            if (!w->IsFinished()) return false;
        return true;
    };
    while (!finished() && t.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(finished());
    for (TFileOperationThread* w : workers) w->WaitIfStarted();
    QCoreApplication::sendPostedEvents();
}

// The main window as the workers see it: the panes of each refresh request.
class PaneWindow : public QObject {
public:
    std::vector<quintptr> Panes;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != appevent::RefreshPanes) return QObject::event(e);
        Panes.push_back(static_cast<appevent::AppEvent*>(e)->WParam);
        return true;
    }
};

// The questions of the test, installed for its length; the progress window
// of synchronous operations waits for the worker's end, then says OK.
class ProgressAnswers : public UserQuestions {
public:
    ProgressAnswers() { previous_ = SetQuestions(this); }
    ~ProgressAnswers() override { SetQuestions(previous_); }

    int ProgressShown = 0;
    // The FTP questions: true is OK. Unset, the transfer options are
    // accepted as they come and the modify dialogs cancelled.
    std::function<bool(int& transferMode)> TransferMode;
    std::function<bool(FtpModifyQuestion&)> Modify;
    std::function<bool(FtpModifyAllQuestion&)> ModifyAll;

    int AskFtpTransferMode(int& transferMode) override
    {
        return !TransferMode || TransferMode(transferMode) ? mr::Ok : mr::Cancel;
    }
    // The answer to storing an upload straight onto an existing file, and
    // the paths asked about.
    int StoreInPlace = mr::Cancel;
    QStringList StoreInPlaceAsked;
    int AskFtpStoreInPlace(const QString& path, const platform::Event*) override
    {
        StoreInPlaceAsked << path;
        return StoreInPlace;
    }
    int AskFtpModify(FtpModifyQuestion& q) override { return Modify && Modify(q) ? mr::Ok : mr::Cancel; }
    int AskFtpModifyAll(FtpModifyAllQuestion& q) override { return ModifyAll && ModifyAll(q) ? mr::Ok : mr::Cancel; }

    int ShowThreadProgress(const ThreadProgressWatch& w) override
    {
        ++ProgressShown;
        QElapsedTimer t;
        t.start();
        while (w.State() != ThreadEnded && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return mr::Ok;
    }

private:
    UserQuestions* previous_;
};

// Conflict questions answered by the test in turn (result, mode), cancelled
// past the last; each question's information lines are kept.
class ConflictAnswers : public ProgressAnswers {
public:
    std::deque<std::pair<int, int>> Conflicts;
    QStringList Info;
    int AskCopyConflict(CopyConflictQuestion& q) override
    {
        Info << CopyConflictInfo(q.Source, q.Dest);
        if (Conflicts.empty()) return mr::Cancel;
        q.ConfrictMode = Conflicts.front().second;
        const int result = Conflicts.front().first;
        Conflicts.pop_front();
        return result;
    }
};

// The pane's own modify of one entry: name in folder (listed with the mode
// text mode, where one is given), its dialog answered by answer. Whether it
// was done.
inline bool ModifyOneEntry(TFtpEx& pane, QObject& window, const QString& folder, const QString& name,
                           const std::function<void(FtpModifyQuestion&)>& answer, const QString& mode = {})
{
    ProgressAnswers answers;
    answers.Modify = [&](FtpModifyQuestion& q) {
        answer(q);
        return true;
    };
    TCmdFtp cmd(&window, appevent::RefreshPanes, &pane);
    kelnor::FileData e;
    e.SetName(name);
    if (!mode.isEmpty()) e.SetRemoteTexts(mode, {}, {});
    return cmd.Modify(folder, &e);
}

// The modify of one entry that renames it to newName.
inline bool RenameOneEntry(TFtpEx& pane, QObject& window, const QString& folder, const QString& name,
                           const QString& newName)
{
    return ModifyOneEntry(pane, window, folder, name, [&](FtpModifyQuestion& q) {
        q.NameChanged = true;
        q.Name = newName;
    });
}

// The modify of one entry, listed as -rw-r--r--, that gives it the mode
// modeText ("0640").
inline bool ChangeModeOfOneEntry(TFtpEx& pane, QObject& window, const QString& folder, const QString& name,
                                 const QString& modeText)
{
    return ModifyOneEntry(
        pane, window, folder, name,
        [&](FtpModifyQuestion& q) {
            q.PermissionChanged = true;
            q.PermissionText = modeText;
        },
        QStringLiteral("-rw-r--r--"));
}

// An upload of f.bin (300000 bytes) into /up on a server that answers it
// late, stopped while the client waits for that reply: once its hidden file
// holds every byte. The worker, its questions and its local folder stay for
// the test's checks; Waited is the time from the stop to the worker's end.
struct StoppedUpload {
    ProgressAnswers Answers;
    QTemporaryDir Dir;
    std::unique_ptr<TFtpUpload> Worker;
    qint64 Waited = -1;
};
inline void StopUploadAwaitingItsReply(const FtpServer& server, TFtpEx& pane, StoppedUpload& out)
{
    server.MakeDir(QStringLiteral("up"));
    const QString source = out.Dir.path() + QStringLiteral("/f.bin");
    const QByteArray data(300000, 'x');
    WriteFile(source, data);
    out.Worker = std::make_unique<TFtpUpload>(&pane, QStringList{source}, QStringList{QStringLiteral("/up/f.bin")},
                                              nullptr, nullptr, mr::YesToAll, CurrentOperationContext());
    TFtpUpload& w = *out.Worker;
    const QDir up(server.Local(QStringLiteral("up")));
    const auto arrived = [&] {
        for (const QFileInfo& f : up.entryInfoList({QStringLiteral(".vesk2-up-*")}, QDir::Files | QDir::Hidden))
            if (f.size() == data.size()) return true;
        return false;
    };
    w.StartNow();
    QElapsedTimer t;
    t.start();
    while (!arrived() && !w.IsFinished() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(arrived());
    QThread::msleep(200); // the client is waiting for the reply now
    ASSERT_FALSE(w.IsFinished());
    w.Stop();
    t.restart();
    while (!w.IsFinished() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    out.Waited = t.elapsed();
    ASSERT_TRUE(w.IsFinished());
    w.WaitIfStarted();
}

// Makes window the main window the workers send their refresh requests to.
inline void NotifyWindow(QObject& window)
{
    GetCommandState().OwnerWindow = &window;
    GetCommandState().NotifyMessage = appevent::RefreshPanes;
}

// A main window that records the refresh requests, the command state clear
// around the test; the test starts the servers it needs.
class FtpWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApp();
        ResetCommandState();
        NotifyWindow(window);
    }
    void TearDown() override { ResetCommandState(); }

    PaneWindow window;
};

// A server with a connection configured for it (not yet connected), a local
// temporary folder and the captured operation log.
class FtpWorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApp();
        ResetCommandState();
        ASSERT_GT(server.Port(), 0);
        server.Configure(pane);
        local = dir.path();
    }
    void TearDown() override { ResetCommandState(); }

    QString LogText() { return log.Lines().join(u'\n'); }

    CapturedLog log;
    FtpServer server;
    TFtpEx pane;
    QTemporaryDir dir;
    QString local;
};
