#pragma once
// IPaneHost: what an action group needs of the window that holds the two
// panes. The main window implements it; tests give a fake with two frames.
// Every call runs on the GUI thread; a call that can fail throws Exception
// with the system's message.
#include "platform/OpenFolder.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ActionDialogs;
class QWidget;
class TCommand;
class TFrameFileList;
class TVeskAction;

class IPaneHost {
public:
    virtual ~IPaneHost() = default;

    // The current frame of the active pane; throws "フレーム取得失敗" when
    // no pane is active.
    virtual TFrameFileList* GetActiveFrame() = 0;
    // Both current frames; the same failure, and then neither is written.
    virtual void GetActiveAndOtherFrame(TFrameFileList*& active, TFrameFileList*& other) = 0;
    // The backend that serves a frame, or a source and destination frame,
    // bound to them for one operation; throws "未サポートです" for a kind or
    // pair that none serves.
    virtual std::shared_ptr<TCommand> GetPaneCommand(TFrameFileList* frame) = 0;
    virtual std::shared_ptr<TCommand> GetTwoPaneCommand(TFrameFileList* source, TFrameFileList* dest) = 0;
    // The dialogs the actions open (tests answer them).
    virtual ActionDialogs& Dialogs() = 0;

    // The action of that name (null when there is none).
    virtual TVeskAction* Action(const char* name) const = 0;
    // Runs handler when the action fires; what it throws is shown and
    // logged, not passed on, and marks the action failed
    // (TVeskAction::MarkFailed).
    virtual void Handle(const char* action, std::function<void(TVeskAction*)> handler) = 0;
    // The window that owns modeless dialogs of the actions.
    virtual QWidget* Window() = 0;

    // The path history, newest first, and clearing it.
    virtual QStringList PathHistory() const = 0;
    virtual void ClearPathHistory() = 0;
    // The program's temporary folder, held: what goes into it is made
    // through the descriptor while the caller keeps the hold (Path() for
    // one who only shows or opens it).
    virtual std::unique_ptr<platform::OpenFolder> HoldProgramTempFolder() const = 0;
    // Writes the state file when the settings keep it (after a dialog stored
    // its history there).
    virtual void UpdateStateFile() = 0;
    // Starts an outside program without a shell; false when it did not start.
    virtual bool StartOutsideProgram(const QString& program, const QStringList& args, const QString& folder) = 0;
};
