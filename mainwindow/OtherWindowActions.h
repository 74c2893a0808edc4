#pragma once
// The other small actions of the window on the active pane: refresh, sort,
// incremental search, selection by pattern, names to the clipboard; the
// actions whose subsystems are not in the tree yet refuse, and those this
// platform does not have are disabled.
#include "mainwindow/ActionGroup.h"

class TOtherWindowActions : public TActionGroup {
public:
    using TActionGroup::TActionGroup;
    void Connect() override;

    void ActionUpdateExecute();
    void ActionSortExecute();
    void ActionISearchExecute();
    void ActionSelectPatternExecute();
    void ActionCopyCripboradExecute();
};
