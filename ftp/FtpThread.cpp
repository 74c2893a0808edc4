/*
 * Binds an FTP worker to a connection and runs its body. The constructor either borrows the pane's
 * shared session, saving its handlers, or builds a private copy, then routes the connection's
 * transfer events, stop test and LookNow to this worker. RunFtpOperation locks the shared session
 * or connects the copy, runs the walk, and disconnects the copy even after a failure. The
 * destructor waits for the thread before giving back saved handlers.
 */
#include "ftp/FtpThread.h"

#include "foundation/Messages.h"
#include "ftp/FtpRemoteLookup.h"

#include <mutex>

TFtpThread::TFtpThread(TFtpEx* paneConnection, const QString& operationName, const OperationContext& context)
    : TFileOperationThread(operationName, context), notify_(EndNotification::FromContext(context))
{
    if (paneConnection->ShareSession) {
        connection_ = paneConnection;
        SavedOnWorkBegin = connection_->OnWorkBegin;
        SavedOnWork = connection_->OnWork;
        SavedOnWorkEnd = connection_->OnWorkEnd;
        SavedStopRequested = connection_->StopRequested;
        SavedLookNow = connection_->LookNow;
    } else {
        // The pane's session, should its server have closed it, is closed
        // here too: a server that serves one session at a time would
        // otherwise keep this worker's own waiting on it.
        paneConnection->LetGoIfEnded();
        own_ = std::make_unique<TFtpEx>();
        own_->Assign(*paneConnection);
        connection_ = own_.get();
    }
    connection_->LookNow = FtpLookNow(connection_);
    connection_->OnWorkBegin = [this](TWorkMode m, std::int64_t n) { FtpWorkBegin(m, n); };
    connection_->OnWork = [this](TWorkMode m, std::int64_t n) { FtpWork(m, n); };
    connection_->OnWorkEnd = [this](TWorkMode m) { FtpWorkEnd(m); };
    connection_->StopRequested = [this] { return IsCancelled(); };
}

TFtpThread::~TFtpThread()
{
    // The thread must have ended first, or it could still call the handlers being swapped back.
    TerminateAndWait();
    if (!own_) {
        connection_->OnWorkBegin = SavedOnWorkBegin;
        connection_->OnWork = SavedOnWork;
        connection_->OnWorkEnd = SavedOnWorkEnd;
        connection_->StopRequested = SavedStopRequested;
        connection_->LookNow = SavedLookNow;
    }
}

// Each transfer event only checks for a stop, throwing FtpStopped once the worker is cancelled.
void TFtpThread::FtpWorkBegin(TWorkMode, std::int64_t) { CheckStop<FtpStopped>(msg::Abort); }
void TFtpThread::FtpWork(TWorkMode, std::int64_t) { CheckStop<FtpStopped>(msg::Abort); }
void TFtpThread::FtpWorkEnd(TWorkMode) { CheckStop<FtpStopped>(msg::Abort); }

void TFtpThread::RunFtpOperation(int panes, const std::function<void()>& walk)
{
    BeginOperation();
    try {
        // Empty for a private copy; for a shared session it holds the lock until the try block is
        // left, before EndOperation.
        std::unique_lock<std::mutex> session;
        if (own_) {
            own_->Connect();
        } else {
            session = std::unique_lock<std::mutex>(connection_->SessionMutex());
        }
        try {
            walk();
        } catch (...) {
            if (own_) own_->Disconnect();
            throw;
        }
        if (own_) own_->Disconnect();
    } catch (...) {
        // Failures from Connect, the walk or Disconnect all land here, so EndOperation and the
        // post still run.
        FailOperation(*this, std::current_exception());
    }
    EndOperation();
    // A negative panes posts nothing.
    if (panes >= 0) notify_.Post(static_cast<quintptr>(panes));
}
