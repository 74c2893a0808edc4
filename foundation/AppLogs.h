#pragma once
// The two process-wide logs: the operation log (worker scopes, file steps,
// option lines) and the result log (folder sizes, search hits, hashes). The
// main window makes them and installs them here; until then (and in tests
// that install none) both are null and the writers write nothing.
// Installed and read on any thread; the logs themselves are thread-safe.
class TLog;

TLog* OperationLog();
TLog* ResultLog();
// Not owned. Null uninstalls.
void SetOperationLog(TLog* log);
void SetResultLog(TLog* log);
