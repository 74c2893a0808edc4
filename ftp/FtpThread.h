#pragma once
// TFtpThread: the base of every FTP worker. It binds the worker to a
// connection: the pane's own when the site shares its session (the worker
// then holds the session's lock while it runs, so the pane's command tester
// cannot send in between), otherwise a private copy that the worker
// connects at its start and disconnects at its end, on every path (the
// pane's own session, where its server closed it, is closed first). The
// connection's transfer events reach FtpWorkBegin/FtpWork/FtpWorkEnd, which
// stop a transfer once the worker is asked to stop, and a step the server
// ended the session before answering is judged by a fresh look (LookNow:
// FtpLookNow).
#include "commands/FileOperationThread.h"
#include "commands/OperationEnd.h"
#include "ftp/FtpEx.h"

#include <QString>
#include <functional>
#include <memory>

class TFtpThread : public TFileOperationThread {
public:
    // paneConnection is never null and outlives the worker.
    TFtpThread(TFtpEx* paneConnection, const QString& operationName, const OperationContext& context);
    // Stops and waits for the thread, then gives the shared connection its
    // handlers back (or deletes the private copy).
    ~TFtpThread() override;

    TFtpEx* Connection() const { return connection_; }
    bool Shared() const { return !own_; }

protected:
    virtual void FtpWorkBegin(TWorkMode mode, std::int64_t max);
    virtual void FtpWork(TWorkMode mode, std::int64_t count);
    virtual void FtpWorkEnd(TWorkMode mode);

    // The common thread body: BeginOperation, connect unless shared, walk,
    // disconnect unless shared (also after a failure), a failure closes the
    // log scope, EndOperation, then panes (>= 0) posted to the main window.
    void RunFtpOperation(int panes, const std::function<void()>& walk);

private:
    std::unique_ptr<TFtpEx> own_;
    TFtpEx* connection_;
    // The shared connection's handlers, swapped for this worker's in the
    // constructor (before the thread starts) and given back in the
    // destructor (after it ended), outside the session's lock: a worker on
    // a shared session always runs modally (TCmdFtp runs it so, and so does
    // GetLocalCopy), so while it lives no other job and no action of the
    // window uses that connection.
    TFtpEx::WorkBeginEvent SavedOnWorkBegin;
    TFtpEx::WorkEvent SavedOnWork;
    TFtpEx::WorkEndEvent SavedOnWorkEnd;
    std::function<bool()> SavedStopRequested;
    std::function<FtpPresence(const QString&)> SavedLookNow;
    EndNotification notify_;
};
