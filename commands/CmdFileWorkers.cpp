// The operations of TCmdFile that hand a worker to the operation queue
// after a dialog (bulk modify, hash) or at once (folder size, search).
#include "commands/CmdFile.h"

#include "commands/FileCalcDir.h"
#include "commands/FileHash.h"
#include "commands/FileModifyAll.h"
#include "commands/FileSearch.h"
#include "commands/LocalTimeFields.h"
#include "commands/OperationQueue.h"
#include "foundation/AutoDll.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"
#include "platform/ProgramFolder.h"

#include <QByteArray>
#include <memory>
#include <vector>

// Cancelling the dialog returns true, as does a request that would change nothing; only a queued
// worker makes the result RunOperationThread's.
bool TCmdFile::ModifyAll(bool sync, const QStringList& sources)
{
    ModifyAllQuestion q;
    if (Questions().AskModifyAll(q) != mr::Ok)
        return true;
    // Only the changes the dialog marked are switched on, and the remaining flags and the rule are
    // passed on as given.
    ModifyAllSettings s;
    if (q.DateChanged) {
        s.ChangeDateTime = true;
        s.LastWriteTime = LocalTimeFieldsToFileTime(q.DateTexts);
    }
    if (q.AttribChanged) {
        s.ChangeAttrib = true;
        s.AttribSet = q.AttribSet;
        s.AttribClear = q.AttribClear;
    }
    s.ChgFName = q.ChgFName;
    s.SubDir = q.SubDir;
    s.ExecFile = q.ExecFile;
    s.ExecDir = q.ExecDir;
    // Nothing is queued when ExecFile and ExecDir are both off, or when no change is switched on;
    // the call still reports true.
    if ((!s.ExecFile && !s.ExecDir) || (!s.ChgFName && !s.ChangeAttrib && !s.ChangeDateTime))
        return true;
    return RunOperationThread(std::make_unique<TFileModifyAll>(sources, s, q.Rule), sync);
}

bool TCmdFile::CalcDir(bool sync, const QStringList& sources)
{
    return RunOperationThread(std::make_unique<TFileCalcDir>(sources), sync);
}

bool TCmdFile::Search(bool sync, const QStringList& folders, const FindCriteria* criteria)
{
    return RunOperationThread(std::make_unique<TFileSearch>(folders, criteria), sync);
}

bool TCmdFile::Hash(bool sync, const QStringList& sources)
{
    HashQuestion q;
    {
        // The hash library is loaded from the program folder only to list the names the dialog
        // offers.
        TAutoDllEx dll(QStringLiteral("hash.dll"), platform::ProgramFolder(), true);
        TDllStdProcR<int> getHashCount(dll, "GetHashCount");
        TDllStdProc3R<int, const int, char*, const int> getHashName(dll, "GetHashName");
        const int count = getHashCount();
        std::vector<char> buffer(32768);
        for (int i = 0; i < count; ++i) {
            // Cleared first, so a call that writes nothing reads as an empty name; the library is
            // told of 32767 of the 32768 bytes.
            buffer[0] = 0;
            if (getHashName(i, buffer.data(), 32767) == 1) {
                // A name that fills the buffer still ends inside it.
                buffer[32767] = 0;
                q.HashTypes << QString::fromUtf8(buffer.data());
            } else {
                // A name that cannot be read keeps its place, so an entry's index in HashTypes
                // stays the library's index i.
                q.HashTypes << QStringLiteral("<none>");
            }
        }
        q.ItemIndex = DefaultHashTypeIndex(count);
        // The library is not kept while the dialog is open; the worker
        // loads it again for itself.
    }
    // Unlike ModifyAll, a cancelled dialog returns false.
    if (Questions().AskHash(q) != mr::Ok)
        return false;
    return RunOperationThread(std::make_unique<TFileHash>(q.HashType, sources, q.VerifyValues), sync);
}
