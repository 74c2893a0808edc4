#pragma once
// File-operation actions: the selection (or the cursor entry) of the active
// pane handed to the backend that serves the pane or the pane pair.
#include "mainwindow/ActionGroup.h"

class TCommand;

class TFileOperationActions : public TActionGroup {
public:
    using TActionGroup::TActionGroup;
    void Connect() override;

    // sender tells the plain action from its "PreOption" twin.
    void ActionCopyExecute(TVeskAction* sender);
    void ActionMoveExecute(TVeskAction* sender);
    void ActionDeleteExecute(TVeskAction* sender);
    void ActionMakeDirExecute();
    void ActionMakeFileExecute();
    void ActionMakeShortCutExecute();
    void ActionModifyExecute();
    void ActionModifyAllExecute();
    void ActionCalcDirExecute();
    void ActionHashExecute();
    void ActionSearchFileExecute();
    void ActionRenameVolumeLabelExecute();

private:
    void CopyOrMove(TVeskAction* sender, bool move);
    void RunOnSelectedPaths(bool (TCommand::*operation)(bool, const QStringList&));
};
