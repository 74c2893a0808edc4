#pragma once
// What a worker needs of the program around it, handed in when it is built
// (on the GUI thread) so that the worker reads no process-wide state.
#include <QEvent>

class QObject;
class TLog;

struct OperationContext {
    QObject* OwnerWindow = nullptr;            // owner of its questions; receives NotifyMessage
    QEvent::Type NotifyMessage = QEvent::None; // the end notification (refresh the panes)
    TLog* Log = nullptr;                       // the operation log; null writes nothing
    TLog* ResultLog = nullptr;                 // where results (hits, sizes, hashes) go
    bool ElevatedOperationMode = false;        // local steps through the elevated shell object
};
