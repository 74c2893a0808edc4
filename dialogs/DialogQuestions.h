#pragma once
// The real questions: the program's dialogs behind the UserQuestions
// interface. The main window installs one at start-up (SetQuestions).
// A question asked for a worker closes itself with Cancel once the worker's
// stop request is set.
#include "foundation/UserQuestions.h"

class DialogQuestions : public UserQuestions {
public:
    int MessageBox(const QString& text, const QString& caption, MsgButtons buttons, MsgIcon icon) override;
    int AskCopyConflict(CopyConflictQuestion& q) override;
    int AskDeleteReadOnly(const QString& name, const platform::Event* cancel) override;
    int AskMoveReadOnly(const QString& name, const platform::Event* cancel) override;
    int AskFtpStoreInPlace(const QString& path, const platform::Event* cancel) override;
    ThreadAddAnswer AskThreadAdd() override;
    int ShowThreadProgress(const ThreadProgressWatch& watch) override;
    // Work that ends within a moment shows no window; the window repaints
    // meanwhile and the keys wait for it.
    int ShowWorkProgress(const ThreadProgressWatch& watch) override;
    // TFormModify, TFormModifyAll and TFormHash (DialogQuestionsForms.cpp).
    int AskModify(ModifyQuestion& q) override;
    int AskModifyAll(ModifyAllQuestion& q) override;
    int AskHash(HashQuestion& q) override;
    bool AskSaveFile(FileQuestion& q) override;
    bool AskOpenFile(FileQuestion& q) override;
    bool AskFont(FontQuestion& q) override;
    bool AskColor(TColor& color) override;
};
