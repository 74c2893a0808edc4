#pragma once
// TFileOperationThread: the core of every worker thread (copy, move, delete,
// folder size, search, hash, bulk modify and the FTP workers): lifetime,
// progress, cancel, calls into the GUI thread and the user's questions. It
// reads nothing process-wide: what it needs comes in an OperationContext.
// The steps a worker carries out are its own (the local ones in
// LocalFileSteps.h); the conflict and read-only rules are CopyConflict.h.
//
// A worker is created suspended and owned by whoever runs it: the operation
// queue (OperationQueue.h), the synchronous runner or a test. StartNow() runs
// Execute() on a thread of its own; Stop() asks it to stop (or drops it
// before the start); the destructor stops it and waits until it has ended.
//
// The worker writes its progress under ProgressLock; the GUI copies it with
// GetProgress(). Questions to the user go to the GUI thread through
// SynchronizeQuestion(), one operation's question on screen at a time, which
// gives up once the worker is stopped, and every wait for a worker on the
// GUI thread keeps the event loop running, so a worker blocked in a question
// never deadlocks the program.
//
// A derived worker whose Execute() uses members of its own calls
// TerminateAndWait() first thing in its destructor, so that those members
// outlive the thread.
#include "commands/CopyConflict.h"
#include "commands/OperationContext.h"
#include "foundation/Log.h"
#include "platform/CopyProgress.h"
#include "platform/Event.h"
#include "platform/Exception.h"
#include "platform/FindFile.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <thread>

// A worker's progress record; the thread list shows a copy of it.
struct OperationProgress {
    QString OperationName;           // "Copy", "DelDustBox", ...
    std::uint32_t StartTick = 0;     // tick when started, 0 while waiting
    QString StatusText;              // the current item; "処理待ち..." until the first
    std::uint32_t ItemStartTick = 0; // tick when the current item began
    std::uint64_t ItemDoneSize = 0;  // bytes of the current file done (progress routine)
    std::uint64_t ItemTotalSize = 0; // size of the current file (progress routine)
    std::uint64_t DoneSize = 0;      // units of the whole operation done
    std::uint64_t TotalSize = 0;     // units of the whole operation
};

class TFileOperationThread : public OperationAsker {
public:
    // Creates the worker suspended, with a log scope named operationName on
    // the context's operation log.
    TFileOperationThread(const QString& operationName, const OperationContext& context);
    // Stops the worker and waits until it has ended (when it was started);
    // the log scope writes its end line.
    virtual ~TFileOperationThread();
    TFileOperationThread(const TFileOperationThread&) = delete;
    TFileOperationThread& operator=(const TFileOperationThread&) = delete;

    // --- Lifetime, used by the queue (GUI thread) -------------------------
    // Sets Started, writes the log's start line, starts the thread and stamps
    // StartTick. Throws when the thread cannot be created.
    void StartNow();
    // Started: sets CancelEvent. Not started: sets CancelledBeforeStart.
    void Stop();
    // Started: waits until the thread has ended and returns ReturnValue (on
    // the GUI thread the wait keeps processing events). Not started: 0 at once.
    int WaitIfStarted();
    // The thread's "handle is signalled": Execute() has returned.
    bool IsFinished() const { return finished_.IsSet(); }
    // Process-unique identity, shown by the thread list as the thread id and
    // used to address a thread whose queue position may have moved. Fixed at
    // construction (a waiting worker has no system thread yet).
    std::uint32_t ThreadID() const { return threadId_; }

    // --- Progress (any thread) ----------------------------------------------
    void GetProgress(OperationProgress& out) const;
    void GetOperationName(QString& out) const;
    // stamp: text names a new item; its start time is taken and the item
    // byte counts start again from none.
    void SetStatusText(const QString& text, bool stamp);
    // Writes "警告: <path>: <text>" to the operation log; nothing for an
    // empty text.
    void LogWarning(const QString& path, const QString& text);
    void SetDoneSize(std::uint64_t n);
    void AddDoneSize(std::uint64_t n);
    void SetTotalSize(std::uint64_t n);
    void AddTotalSize(std::uint64_t n);

    // The copy primitives' progress routine; data is the worker. Stores the
    // item counters and answers PROGRESS_CANCEL once the worker is stopped.
    static std::uint32_t CopyProgressRoutine(std::int64_t totalFileSize, std::int64_t totalBytesTransferred,
                                             std::int64_t streamSize, std::int64_t streamBytesTransferred,
                                             std::uint32_t streamNumber, std::uint32_t callbackReason,
                                             int sourceFd, int destinationFd, void* data);

    // What the worker was built with.
    const OperationContext& Context() const { return context_; }

    // A stop request has arrived (zero-timeout test of CancelEvent).
    bool IsCancelled() const { return CancelEvent.IsSet(); }
    // The stop check of every walk's steps: once a stop request has arrived,
    // throws Stop(message), the walk's own kind of stop (a local walk's
    // Exception, an FTP step's FtpStopped, which the FTP failure classifier
    // reads as the user's).
    template <typename Stop = Exception>
    void CheckStop(const QString& message) const
    {
        if (IsCancelled())
            throw Stop(message);
    }

    // --- Calls into the GUI thread (worker thread) -------------------------
    // Runs fn on the GUI thread and waits for it. Returns false, without fn
    // ever running, when the worker is stopped before the GUI thread took the
    // call up; once fn runs, the call waits for it to finish (a question sees
    // CancelEvent and closes itself). Called on the GUI thread, fn runs at once.
    bool Synchronize(const std::function<void()>& fn);
    // The same for a question to the user, which takes its turn
    // (QuestionTurns.h): while another operation's question is on screen it
    // waits until that one is answered, and a stop meanwhile gives it up
    // unshown (false).
    bool SynchronizeQuestion(const std::function<void()>& question);

    // --- Questions (worker thread) ------------------------------------------
    // OperationAsker: each runs the question on the GUI thread through
    // SynchronizeQuestion(). A stopped worker gets mr::Cancel without a question. A
    // rename answer whose new name is not a plain file name throws Exception.
    CopyConflictReply AskCopyConflict(const CopyConflictAsk& ask) override;
    int AskDeleteReadOnly(const QString& name) override;
    int AskMoveReadOnly(const QString& name) override;

    // --- Queue state (GUI thread only) -------------------------------------
    bool Started = false;
    bool CancelledBeforeStart = false;
    TFileOperationThread* ChainPrev = nullptr; // not owned: the thread this one waits for
    TFileOperationThread* ChainNext = nullptr; // not owned: the thread waiting for this one

    // --- The worker's own state ----------------------------------------------
    platform::Event CancelEvent{true, false}; // manual reset, never reset once set
    std::unique_ptr<TLog1> Log;               // the operation's log scope
    std::atomic<bool> Succeeded{true};
    int ReturnValue = 0;

protected:
    // The operation itself, on the worker thread. Exceptions that escape are
    // logged as a failure of the operation.
    virtual void Execute() = 0;
    // First and last steps of every Execute(); nothing here, a worker with
    // steps of its own opens and closes what they need.
    virtual void BeginOperation() {}
    virtual void EndOperation() {}

    // Stop() and WaitIfStarted(): for derived destructors.
    void TerminateAndWait();

private:
    enum class GuiCall { Plain, Question };
    bool HandOver(const std::function<void()>& fn, GuiCall kind);
    void Run();

    const OperationContext context_;

    mutable std::shared_mutex ProgressLock;
    OperationProgress Progress;
    platform::Event finished_{true, false};
    std::thread thread_;
    const std::uint32_t threadId_;
};
