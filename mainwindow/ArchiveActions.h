#pragma once
// Archive actions of two local panes: unpack the selected archives into the
// other pane's folder, pack the selected entries into an archive there. The
// archive backend does the work (and refuses until the archivers are in the
// tree); the selection is cleared only when it returned normally.
#include "mainwindow/ActionGroup.h"

class TCmdArc;

class TArchiveActions : public TActionGroup {
public:
    TArchiveActions(IPaneHost& host, TCmdArc& arc) : TActionGroup(host), arc_(arc) {}
    void Connect() override;

    void ActionUnPackExecute();
    void ActionPackExecute();

private:
    TCmdArc& arc_;
};
