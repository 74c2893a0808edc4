#pragma once
// The rules for a copy or move that meets an existing destination and for a
// deletion that meets a read-only entry. Each takes the entries' find data,
// the operation's remembered choice and an asker, and returns a decision; it
// touches no worker and writes no log. The find data may come from a local
// lookup or be filled from a remote listing entry (name, size, times,
// attributes), so every kind of worker shares these rules.
//
// The remembered choice is the operation's pair: LastAnswer mr::YesToAll
// applies ConfrictMode without asking, any other value asks. ConfrictMode
// for conflicts is one of ConfrictNothing, ConfrictOverwrite,
// ConfrictOverwriteNewer, ConfrictRename; for read-only entries
// ConfrictDeleteNothing, ConfrictDeleteForce (foundation/OperationOptions.h).
#include "foundation/UserQuestions.h"
#include "platform/FileOps.h"
#include "platform/FindFile.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class TLog1;

// --- Questions: a value in, a value out -----------------------------------

struct CopyConflictAsk {
    platform::FindData Source;
    platform::FindData Dest;
    QString NewName;      // proposed in the name field
    int ConfrictMode = 0; // preset choice
};

struct CopyConflictReply {
    int Result = 0;       // mr::Yes, mr::YesToAll or mr::Cancel
    int ConfrictMode = 0; // the choice made
    QString NewName;      // the new name, for ConfrictRename
};

// Who asks the user on behalf of an operation; every worker is one
// (TFileOperationThread), a test may script one.
class OperationAsker {
public:
    virtual ~OperationAsker() = default;
    virtual CopyConflictReply AskCopyConflict(const CopyConflictAsk& ask) = 0;
    // mr::Yes, mr::No, mr::YesToAll or mr::Cancel.
    virtual int AskDeleteReadOnly(const QString& name) = 0;
    // The same before a read-only folder is moved whole.
    virtual int AskMoveReadOnly(const QString& name) = 0;
};

// The dialog's question for an ask; cancel as in CopyConflictQuestion.
CopyConflictQuestion ConflictQuestion(const CopyConflictAsk& ask, const platform::Event* cancel);

// The asker of an operation that runs on the GUI thread itself: it asks
// through Questions() at once, holding the question's turn
// (QuestionTurns.h) so that a worker's question waits until it is answered.
class QuestionsAsker : public OperationAsker {
public:
    CopyConflictReply AskCopyConflict(const CopyConflictAsk& ask) override;
    int AskDeleteReadOnly(const QString& name) override;
    int AskMoveReadOnly(const QString& name) override;
    // An archive's password, asked by its extraction or its pack.
    int AskPassword(PasswordQuestion& q);
};

// --- Decisions -------------------------------------------------------------

struct RememberedChoice {
    int ConfrictMode = 0;
    int LastAnswer = 0;
};

enum class ConflictAction {
    Skip,      // leave this entry
    GoAhead,   // carry out the step (overwrite, delete anyway, or no conflict)
    LookAgain, // the destination was renamed: look at it again
    AbortAll,  // the user cancelled: stop the operation ("以降全て中止")
};

struct ConflictDecision {
    ConflictAction Action = ConflictAction::Skip;
    RememberedChoice Choice; // the remembered choice for the next entry
    QString Destination;     // conflicts: the destination, renamed or not
    QString LogText;         // what the entry's log item gets appended
    // GoAhead: Replace where the user chose to replace the destination, Keep
    // where none was found; the step carries it down, so that one another
    // program puts there meanwhile is never replaced unasked.
    platform::ExistingTarget Existing = platform::ExistingTarget::Keep;
    // Skip of a destination nobody could tell of (NothingKnownOf), asked or
    // not: whether anything stands there is not known, and the step says so
    // rather than read as "already there".
    bool Untold = false;
    // The user was asked: the destination as looked at was shown, and the
    // answer may have waited on the user for any time since.
    bool Asked = false;
};

// A last-write time nobody knows (a remote server that gives none). It is
// never taken for a date: "overwrite when newer" cannot compare with it and
// keeps the destination ("中止:日付が不明"), asked or by an answer given for
// all alike: an answer for all holds for such a file too.
inline constexpr FILETIME64 UnknownFileTime = 0;
// A size nobody knows is UnknownFileSize (platform/FindFile.h).

// The information of the conflict question, a line each: "コピー元:\t" and
// "コピー先:\t" with the names, then "サイズ:\t" and "日時:\t" with how the
// sizes and the last-write times compare. A side nobody knows
// (UnknownFileSize, UnknownFileTime) is said to be unknown, not compared.
QStringList CopyConflictInfo(const platform::FindData& source, const platform::FindData& dest);
// Whether neither the size nor the time of dest is known: a name the
// server tells nothing of, which may or may not be there.
bool NothingKnownOf(const platform::FindData& dest);
// The question's title: "同名のファイルが存在します。" where something was found
// at the destination, and a title that claims nothing where nothing is
// known of it (NothingKnownOf).
QString CopyConflictTitle(const platform::FindData& dest);

// One existing destination. A rename gives LookAgain with the destination
// renamed (a name that is not a plain name leaves it as it was).
ConflictDecision ResolveCopyConflict(const platform::FindData& sourceFind, const platform::FindData& destFind,
                                     const QString& destination, RememberedChoice choice, OperationAsker& asker,
                                     QChar delimiter);

// Looks the destination up (false: it does not exist) and resolves until it
// is free or settled; never LookAgain.
using DestinationLookup = std::function<bool(const QString& path, platform::FindData& out)>;
ConflictDecision CheckDestinationConflict(const platform::FindData& sourceFind, const QString& destination,
                                          RememberedChoice choice, OperationAsker& asker, QChar delimiter,
                                          const DestinationLookup& lookup = &platform::GetFindData);

// An entry whose find data carry the read-only attribute: GoAhead to delete
// it anyway (the caller clears the attribute first), Skip to keep it,
// AbortAll when the user cancels or the remembered choice is neither.
ConflictDecision CheckDeleteReadOnly(const platform::FindData& find, RememberedChoice choice, OperationAsker& asker);
// The same rule before a read-only folder is moved whole: the move's
// question (AskMoveReadOnly), and "強制移動..." when it goes ahead.
ConflictDecision CheckMoveReadOnly(const platform::FindData& find, RememberedChoice choice, OperationAsker& asker);

// How a step takes a decision: appends its log text to log (when there is
// one), stores the remembered choice and the destination in the worker's
// running state, throws Exception "以降全て中止" for AbortAll and returns
// true for GoAhead. destination may be null (read-only decisions).
bool ApplyConflictDecision(const ConflictDecision& decision, TLog1* log, int& confrictMode, int& lastAnswer,
                           QString* destination);
