/*
 * Gives every question of UserQuestions a refusing default (mr::Cancel, false or a default-built
 * answer) and keeps the one installed implementation that Questions() hands out. The defaults
 * neither read nor write the question structs, so their in-values come back unchanged.
 * SetQuestions only swaps a pointer it does not own; with nothing installed, or after installing
 * null, Questions() falls back to a function-local default instance, so callers always get an
 * object.
 */
#include "foundation/UserQuestions.h"

#include "foundation/ModalResult.h"

int UserQuestions::MessageBox(const QString&, const QString&, MsgButtons, MsgIcon)
{
    return mr::Cancel;
}

int UserQuestions::AskCopyConflict(CopyConflictQuestion&)
{
    return mr::Cancel;
}

int UserQuestions::AskDeleteReadOnly(const QString&, const platform::Event*)
{
    return mr::Cancel;
}

int UserQuestions::AskMoveReadOnly(const QString&, const platform::Event*)
{
    return mr::Cancel;
}

int UserQuestions::AskFtpStoreInPlace(const QString&, const platform::Event*)
{
    return mr::Cancel;
}

ThreadAddAnswer UserQuestions::AskThreadAdd()
{
    // A default-built answer has ModalResult mr::Cancel, Mode ThreadAddRunNow and SelectedThreadId
    // 0, so no row is taken as selected.
    return ThreadAddAnswer{};
}

int UserQuestions::ShowThreadProgress(const ThreadProgressWatch&)
{
    return mr::Cancel;
}

int UserQuestions::ShowWorkProgress(const ThreadProgressWatch& watch)
{
    // The work never waits for this thread, so a plain wait cannot hang.
    watch.Wait(-1);
    // Wait's result is ignored; answering mr::Ok reports the work as ended on its own, and
    // watch.Progress and Stop are never used here.
    return mr::Ok;
}

int UserQuestions::AskModify(ModifyQuestion&)
{
    return mr::Cancel;
}

int UserQuestions::AskModifyAll(ModifyAllQuestion&)
{
    return mr::Cancel;
}

int UserQuestions::AskHash(HashQuestion&)
{
    return mr::Cancel;
}

bool UserQuestions::AskSaveFile(FileQuestion&)
{
    return false;
}

bool UserQuestions::AskOpenFile(FileQuestion&)
{
    return false;
}

int UserQuestions::AskPassword(PasswordQuestion&)
{
    return mr::Cancel;
}

int UserQuestions::AskPack(PackQuestion&)
{
    return mr::Cancel;
}

int UserQuestions::AskEncodeMp3(EncodeMp3Question&)
{
    return mr::Cancel;
}

int UserQuestions::AskFtpTransferMode(int&)
{
    return mr::Cancel;
}

int UserQuestions::AskFtpModify(FtpModifyQuestion&)
{
    return mr::Cancel;
}

int UserQuestions::AskFtpModifyAll(FtpModifyAllQuestion&)
{
    return mr::Cancel;
}

bool UserQuestions::AskFont(FontQuestion&)
{
    return false;
}

bool UserQuestions::AskColor(TColor&)
{
    return false;
}

namespace {

UserQuestions& DefaultQuestions()
{
    // Built on first use and kept for the rest of the process, so the reference Questions()
    // returns stays valid.
    static UserQuestions q;
    return q;
}

UserQuestions* installed = nullptr;

} // namespace

UserQuestions& Questions()
{
    return installed ? *installed : DefaultQuestions();
}

UserQuestions* SetQuestions(UserQuestions* q)
{
    UserQuestions* previous = installed;
    // No ownership passes either way: the caller keeps q alive while it is installed and may
    // install the returned pointer again later.
    installed = q;
    return previous;
}
