#pragma once
// The program's questions with the archive dialogs added: the archive-
// creation dialog, the password of an encrypted archive and the MP3
// encoding dialog. The program
// entry installs this one.
#include "dialogs/DialogQuestions.h"

class ArchiveQuestions : public DialogQuestions {
public:
    int AskPassword(PasswordQuestion& q) override;
    int AskPack(PackQuestion& q) override;
    int AskEncodeMp3(EncodeMp3Question& q) override;
};
