#pragma once
// TActionGroup: the handlers of one group of actions (navigation, file
// operations, ...). A group reaches the panes, the backends and the dialogs
// only through its pane host, so it can be driven against a fake host. A
// subsystem adds its actions as a group of its own; a group that needs more
// than the panes (the settings, the logs) takes the application services in
// its constructor as well.
#include "mainwindow/PaneHost.h"

class TActionGroup {
public:
    explicit TActionGroup(IPaneHost& host) : host_(host) {}
    virtual ~TActionGroup() = default;
    TActionGroup(const TActionGroup&) = delete;
    TActionGroup& operator=(const TActionGroup&) = delete;

    // Binds the group's handlers to the host's actions (once).
    virtual void Connect() = 0;

protected:
    IPaneHost& host_;
};
