#pragma once
// TAppServices: the program's services, made by the program entry before the
// main window and handed to it: the operation and result logs, the two
// settings objects and the key file, the three command backends, and the
// process-wide accessors that point at them (OperationLog, ResultLog,
// Config1, Config2, MacroPanes). Subsystems that need them (the settings
// library, the software update) reach them through this object, not through
// new globals.
//
// The services are attached to one window: Attach installs everything with
// that window as the target of the logs' and the backends' notifications,
// Detach takes it all down again (backends first: the last one stops the
// queued workers, which still write to the logs).
#include <QString>

#include <memory>

class IMacroPanes;
class QObject;
class TConfigKey;
class TLog;
class TPaneCommands;

class TAppServices {
public:
    TAppServices();
    ~TAppServices();
    TAppServices(const TAppServices&) = delete;
    TAppServices& operator=(const TAppServices&) = delete;

    // Installs the logs, the backends and the settings objects of
    // settingsBase (".ini", ".in2", ".key") for window, and panes as the
    // macros' panes. Throws when a part cannot be made; nothing stays
    // installed then.
    void Attach(QObject* window, IMacroPanes* panes, const QString& settingsBase);
    // Takes down what Attach installed; safe to call twice.
    void Detach();

    // Null while detached.
    TLog* OpLog() const { return opLog_.get(); }
    TLog* ResLog() const { return resultLog_.get(); }
    TConfigKey* ConfigKey() const { return configKey_.get(); }
    TPaneCommands* Commands() const { return commands_.get(); }
    // The settings base path without extension; empty while detached.
    QString SettingsBase() const { return settingsBase_; }

private:
    void ReleaseAll();

    QString settingsBase_;
    IMacroPanes* panes_ = nullptr;
    std::unique_ptr<TLog> opLog_;
    std::unique_ptr<TLog> resultLog_;
    std::unique_ptr<TPaneCommands> commands_;
    std::unique_ptr<TConfigKey> configKey_;
};
