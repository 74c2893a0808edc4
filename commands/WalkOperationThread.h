#pragma once
// The thread body of a local worker that is one walk under an open
// operation: its opening, its failure and its end notification.
#include "commands/LocalFileSteps.h"
#include "commands/OperationEnd.h"

#include <QtGlobal>
#include <functional>

// A worker whose thread body is one walk under an open operation (copy,
// move, delete).
class TWalkOperationThread : public TLocalFileOperationThread {
protected:
    using TLocalFileOperationThread::TLocalFileOperationThread;

    // Opens the operation (a failure there fails the operation and ends the
    // body, with nothing posted), runs walk, fails the operation on anything
    // walk throws, closes the operation and posts panes to notify.
    void RunWalk(const EndNotification& notify, quintptr panes, const std::function<void()>& walk);
};
