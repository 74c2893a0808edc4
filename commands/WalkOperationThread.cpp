#include "commands/WalkOperationThread.h"

// Runs walk between BeginOperation and EndOperation; anything walk throws fails the operation, and
// the close and post still follow.
void TWalkOperationThread::RunWalk(const EndNotification& notify, quintptr panes, const std::function<void()>& walk)
{
    try {
        BeginOperation();
    } catch (...) {
        FailOperation(*this, std::current_exception());
        return;
    }
    try {
        walk();
    } catch (...) {
        FailOperation(*this, std::current_exception());
    }
    EndOperation();
    notify.Post(panes);
}
