#pragma once
// The settings, key-binding and key-list actions. Each loads the settings
// library (libvesk2_conf.so, kept mapped) for one call, then acts on the
// result: bit 0 re-reads and re-applies what the dialog saved, bit 7 first
// offers a restart.
#include "foundation/ConfigKey.h"
#include "mainwindow/ActionGroup.h"

#include <QList>
#include <functional>
#include <QString>

#include <memory>
#include <vector>

class TAppServices;

// What the actions need of the window beyond the panes.
class ISettingsTarget {
public:
    virtual ~ISettingsTarget() = default;
    // Re-reads the settings file and applies it to the window and to every
    // tab of both panes (the tabs keep their folders).
    virtual void ReapplySettings() = 0;
    // Re-reads the key file and sets the shortcuts of the actions.
    virtual void ReloadKeyBindings() = 0;
    // Restarts the program (the window may refuse to close).
    virtual void Restart() = 0;
    // The action list as the key dialogs show it.
    virtual QList<ActionEntry> ActionEntries() const = 0;
};

// The three entry points of the settings library. Each call throws OsError
// naming the library or the export when it cannot be bound.
class IConfLibrary {
public:
    virtual ~IConfLibrary() = default;
    virtual int Config(QWidget* host, const QString& iniPath, int& pageIndex) = 0;
    virtual int KeyConfig(QWidget* host, const QString& keyFilePath, const QString& commandListPath) = 0;
    virtual int ShowKeyBind(QWidget* host, const std::vector<TKeyBind>& records) = 0;
};
// The library beside the program, loaded for each call.
std::unique_ptr<IConfLibrary> NewConfLibrary();

class TSettingsLibActions : public TActionGroup {
public:
    // library is asked for at each call, so its owner may replace it.
    TSettingsLibActions(IPaneHost& host, TAppServices& services, ISettingsTarget& target,
                        std::function<IConfLibrary&()> library);
    void Connect() override;

    void ActionConfigExecute();
    void ActionKeyConfigExecute();
    void ActionKeyBindListExecute();

private:
    // True when the user chose to restart (and the restart was asked for).
    bool OfferedRestart(int result);

    TAppServices& services_;
    ISettingsTarget& target_;
    std::function<IConfLibrary&()> library_;
};
