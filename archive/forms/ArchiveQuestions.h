#pragma once
// The program's questions with the archive dialogs added: the archive-
// creation dialog and the password of an encrypted archive. The program
// entry installs this one.
#include "dialogs/DialogQuestions.h"

class ArchiveQuestions : public DialogQuestions {
public:
    int AskPassword(PasswordQuestion& q) override;
    int AskPack(PackQuestion& q) override;
};
