/*
 * Builds and takes down the program services. Attach first clears what an earlier attach left,
 * then makes the logs, backends and settings objects and points the process-wide accessors at
 * them. ReleaseAll undoes this in the order the backends need. It also runs when Attach throws
 * part way, so nothing half-made stays installed.
 */
#include "mainwindow/AppServices.h"

#include "foundation/AppEvents.h"
#include "foundation/AppLogs.h"
#include "foundation/Config1.h"
#include "foundation/Config2.h"
#include "foundation/ConfigKey.h"
#include "foundation/Log.h"
#include "foundation/Macros.h"
#include "mainwindow/PaneCommands.h"

TAppServices::TAppServices() = default;

TAppServices::~TAppServices() { Detach(); }

void TAppServices::Attach(QObject* window, IMacroPanes* panes, const QString& settingsBase)
{
    // Detaching first means a second Attach replaces the earlier services instead of stacking on
    // them.
    Detach();
    try {
        settingsBase_ = settingsBase;
        // No log file; the window shows the lines (level 2 to the file, 1 to
        // the buffer).
        opLog_ = std::make_unique<TLog>(QString(), 2, window, appevent::OpLogLines, nullptr, 1);
        resultLog_ = std::make_unique<TLog>(QString(), 2, window, appevent::ResultLogLines, nullptr, 1);
        SetOperationLog(opLog_.get());
        SetResultLog(resultLog_.get());
        panes_ = panes;
        SetMacroPanes(panes);
        commands_ = std::make_unique<TPaneCommands>(window, appevent::RefreshPanes);
        SetConfig1(std::make_unique<TConfig1>(settingsBase + QStringLiteral(".ini")));
        SetConfig2(std::make_unique<TConfig2>(settingsBase + QStringLiteral(".in2")));
        configKey_ = std::make_unique<TConfigKey>(settingsBase + QStringLiteral(".key"));
    } catch (...) {
        ReleaseAll();
        throw;
    }
}

void TAppServices::Detach() { ReleaseAll(); }

void TAppServices::ReleaseAll()
{
    // The last backend stops and deletes every queued thread before the logs
    // they write to go.
    commands_.reset();
    // A global is cleared only while it still points at this object's own log, so one installed
    // elsewhere since is left alone.
    if (opLog_ && OperationLog() == opLog_.get())
        SetOperationLog(nullptr);
    if (resultLog_ && ResultLog() == resultLog_.get())
        SetResultLog(nullptr);
    opLog_.reset();
    resultLog_.reset();
    if (panes_ && MacroPanes() == panes_)
        SetMacroPanes(nullptr);
    panes_ = nullptr;
    // Unlike the logs and panes, both settings objects are cleared unconditionally.
    SetConfig1(nullptr);
    SetConfig2(nullptr);
    configKey_.reset();
    settingsBase_.clear();
}
