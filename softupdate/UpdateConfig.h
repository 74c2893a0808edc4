#pragma once
// The settings migration at every start: records the running program's
// version in the settings file when it differs from the one recorded there,
// and drops two key bindings that changed meaning before 0.1.9.0.
#include <QString>

class TConfig1;
class TConfigKey;
class TLog;

enum UpdateConfigResult : int {
    UpdateConfigNothing = 0,
    UpdateConfigVersionRecorded = 1, // show what is new
    UpdateConfigKeysRemoved = 2,     // restart so that the bindings apply
};

// programVersion: GetProgramVersionText of the program with bitness stripped.
// Returns 0, 1 or 3. Throws what writing the settings or the key file throws.
int UpdateConfig(TConfig1& config, TConfigKey& keys, TLog* log, const QString& programVersion);
