#pragma once
// Navigation actions: open the cursor entry, synchronise the panes, the
// go-to-path dialog and clearing the path history.
#include "mainwindow/ActionGroup.h"

class TNavigationActions : public TActionGroup {
public:
    using TActionGroup::TActionGroup;
    void Connect() override;

    // sender tells the plain action from its administrator twin.
    void ActionOpenExecute(TVeskAction* sender);
    void ActionSyncExecute();
    void ActionSyncReverseExecute();
    void ActionLogDiskExecute();
    void ActionClearHistoryExecute();
};
