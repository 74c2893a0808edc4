#pragma once
// The process-wide state of the command layer and the operation-thread queue.
// Everything here is used on the GUI thread only; workers never touch it.
//
// A queued worker may wait behind another (a chain, linked through ChainPrev
// and ChainNext); only a chain head is started. The pump, run by the main
// window's thread list once a second, removes ended and dropped workers and
// starts every waiting chain head.
#include "commands/FileOperationThread.h"
#include "foundation/AppEvents.h"

#include <QEvent>
#include <cstdint>
#include <memory>
#include <vector>

class QObject;

// The thread list's snapshot of one queued worker.
struct OperationThreadInfo {
    int Index = 0;              // position in the queue
    int QueueDepth = 0;         // position in its chain, 0 for the head
    std::uint32_t ThreadID = 0; // TFileOperationThread::ThreadID()
    OperationProgress Progress;
};

class CommandState {
public:
    CommandState() = default;
    // Deletes (stops and waits for) every queued worker.
    ~CommandState();
    CommandState(const CommandState&) = delete;
    CommandState& operator=(const CommandState&) = delete;

    // Receives NotifyMessage from the workers; the last TCommand made wins.
    QObject* OwnerWindow = nullptr;
    QEvent::Type NotifyMessage = appevent::FromWmApp(0);
    int LiveCommandCount = 0;
    bool ElevatedOperationMode = false;
    // Owns its workers, in queue order.
    std::vector<std::unique_ptr<TFileOperationThread>> OperationQueue;

    // Deletes every queued worker (each stopped and waited for). The queue is
    // empty afterwards, also for a wait that processed events which queued
    // something new.
    void DeleteAllThreads();

    bool Pumping = false; // a pump is under way (deleting may process events)
};

CommandState& GetCommandState();
// The context a worker built now gets: the command state's window, message
// and elevated mode, and the operation log. GUI thread.
OperationContext CurrentOperationContext();
// Deletes every queued worker and puts every value back to its start value,
// the record of local copies made included. For tests.
void ResetCommandState();

// Runs a worker that was created suspended. sync: starts it at once behind the
// progress window, deletes it afterwards and returns its Succeeded; throws
// Exception("中止しました。") when the window was stopped or closed. Not sync:
// asks where to queue it when the queue is not empty, queues it, pumps and
// returns true. Once the session has ended (SessionEnd.h), before or while
// the question is on screen, the worker is deleted unstarted, the operation
// log says so ("<name> 開始しません(セッションの終了中)"), and false is
// returned. Any exception deletes the worker before it passes on.
bool RunOperationThread(std::unique_ptr<TFileOperationThread> thread, bool sync);

// Removes and deletes ended and dropped workers, then starts every waiting
// chain head. Returns the number removed. A pump started while another runs
// (an event processed during a deletion) does nothing and returns 0.
int PumpOperationThreads();

// ThreadWaiting, ThreadRunning or ThreadEnded (foundation/UserQuestions.h).
int GetOperationThreadState(const TFileOperationThread* thread);

// Stop request for the worker at that queue position. Throws Exception when
// the index is outside the queue (nothing changes then).
void StopOperationThreadAt(int index);

// Queue position of the worker with that identity, -1 when it is not queued.
int FindOperationThreadIndex(std::uint32_t threadId);

int GetOperationThreadCount();

// Appends one entry per queued worker, chain by chain (chains in the queue
// order of their heads, each from its head along ChainNext).
void ListOperationThreads(std::vector<OperationThreadInfo>& list);
