#include "commands/CopyConflict.h"

#include "commands/QuestionTurns.h"
#include "foundation/Log.h"
#include "foundation/Messages.h"
#include "foundation/ModalResult.h"
#include "foundation/OperationOptions.h"
#include "foundation/PathUtil.h"
#include "platform/Exception.h"
#include "platform/PathParts.h"

#include <functional>

namespace {

ConflictDecision Decide(ConflictAction action, RememberedChoice choice, const QString& destination,
                        const QString& logText)
{
    return ConflictDecision{.Action = action, .Choice = choice, .Destination = destination, .LogText = logText};
}

// Going ahead over the existing destination, as the user chose.
ConflictDecision Replace(RememberedChoice choice, const QString& destination, const QString& logText)
{
    ConflictDecision d = Decide(ConflictAction::GoAhead, choice, destination, logText);
    d.Existing = platform::ExistingTarget::Replace;
    return d;
}

// How a source value compares with a destination value, or which side
// nobody knows.
template <typename T>
QString Compare(T source, T dest, T unknown, const QString& sourceWins, const QString& destWins)
{
    if (source == unknown && dest == unknown)
        return QStringLiteral("元・先とも不明");
    if (dest == unknown)
        return QStringLiteral("コピー先が不明");
    if (source == unknown)
        return QStringLiteral("コピー元が不明");
    if (source > dest)
        return sourceWins;
    if (source < dest)
        return destWins;
    return QStringLiteral("元 = 先");
}

} // namespace

QStringList CopyConflictInfo(const platform::FindData& source, const platform::FindData& dest)
{
    return {QStringLiteral("コピー元:\t") + source.Name, QStringLiteral("コピー先:\t") + dest.Name,
            QStringLiteral("サイズ:\t")
                + Compare(source.Size, dest.Size, UnknownFileSize, QStringLiteral("コピー元が大きい > 先"),
                          QStringLiteral("元 < コピー先が大きい")),
            QStringLiteral("日時:\t")
                + Compare(source.LastWriteTime, dest.LastWriteTime, UnknownFileTime,
                          QStringLiteral("コピー元が新しい > 先"), QStringLiteral("元 < コピー先が新しい"))};
}

bool NothingKnownOf(const platform::FindData& dest)
{
    return dest.Size == UnknownFileSize && dest.LastWriteTime == UnknownFileTime;
}

QString CopyConflictTitle(const platform::FindData& dest)
{
    if (NothingKnownOf(dest))
        return QStringLiteral("同名のファイルが存在するか確かめられません。");
    return QStringLiteral("同名のファイルが存在します。");
}

CopyConflictQuestion ConflictQuestion(const CopyConflictAsk& ask, const platform::Event* cancel)
{
    CopyConflictQuestion q;
    q.Source = ask.Source;
    q.Dest = ask.Dest;
    q.NewName = ask.NewName;
    q.ConfrictMode = ask.ConfrictMode;
    q.Cancel = cancel;
    return q;
}

CopyConflictReply QuestionsAsker::AskCopyConflict(const CopyConflictAsk& ask)
{
    CopyConflictQuestion q = ConflictQuestion(ask, nullptr);
    const QuestionTurns::Hold turn;
    const int result = Questions().AskCopyConflict(q);
    return CopyConflictReply{result, q.ConfrictMode, q.NewName};
}

int QuestionsAsker::AskDeleteReadOnly(const QString& name)
{
    const QuestionTurns::Hold turn;
    return Questions().AskDeleteReadOnly(name, nullptr);
}

int QuestionsAsker::AskMoveReadOnly(const QString& name)
{
    const QuestionTurns::Hold turn;
    return Questions().AskMoveReadOnly(name, nullptr);
}

int QuestionsAsker::AskPassword(PasswordQuestion& q)
{
    const QuestionTurns::Hold turn;
    return Questions().AskPassword(q);
}

namespace {

// The remembered (or just answered) choice applied to one existing
// destination; newName is the name the question gave, if any.
ConflictDecision ApplyChoice(const platform::FindData& sourceFind, const platform::FindData& destFind,
                             const QString& destination, RememberedChoice choice, const QString& newName,
                             QChar delimiter)
{
    // Kept where nothing told whether anything stands there: the step says
    // so, asked or not, so every entry kept so reads the same.
    const auto keep = [&](const QString& logText) {
        ConflictDecision d = Decide(ConflictAction::Skip, choice, destination, logText);
        d.Untold = NothingKnownOf(destFind);
        return d;
    };
    switch (choice.ConfrictMode) {
    case ConfrictOverwrite:
        return Replace(choice, destination, QStringLiteral("上書き... "));
    case ConfrictOverwriteNewer:
        // Nothing to compare with: kept, by an answer for all too.
        if (sourceFind.LastWriteTime == UnknownFileTime || destFind.LastWriteTime == UnknownFileTime)
            return keep(QStringLiteral("新しければ上書き... 中止:日付が不明"));
        if (sourceFind.LastWriteTime > destFind.LastWriteTime)
            return Replace(choice, destination, QStringLiteral("新しければ上書き... "));
        return Decide(ConflictAction::Skip, choice, destination,
                      QStringLiteral("新しければ上書き... 中止:日付が古いまたは同じ"));
    case ConfrictRename: {
        // The next conflict (the new name may exist too) asks again, so a
        // yes-to-all answer never stays together with renaming.
        choice.LastAnswer = mr::Cancel;
        // Without a usable name (none given with yes to all, or one that is
        // not a plain name) the destination stays as it is; it still exists,
        // so the question comes again.
        QString renamed = destination;
        if (IsPlainName(newName))
            renamed = CombinePath(platform::ParentPath(destination), newName, delimiter);
        return Decide(ConflictAction::LookAgain, choice, renamed, QString());
    }
    default:
        // ConfrictNothing, and any value the dialogs never give: leave the
        // destination.
        return keep(QStringLiteral("中止:なにもしない"));
    }
}

} // namespace

ConflictDecision ResolveCopyConflict(const platform::FindData& sourceFind, const platform::FindData& destFind,
                                     const QString& destination, RememberedChoice choice, OperationAsker& asker,
                                     QChar delimiter)
{
    // An answer given for all holds for every later entry, whatever is
    // known of it.
    if (choice.LastAnswer == mr::YesToAll)
        return ApplyChoice(sourceFind, destFind, destination, choice, QString(), delimiter);
    const CopyConflictReply reply =
        asker.AskCopyConflict(CopyConflictAsk{sourceFind, destFind, destFind.Name, choice.ConfrictMode});
    choice.LastAnswer = reply.Result;
    ConflictDecision d = Decide(ConflictAction::AbortAll, choice, destination, QString());
    if (reply.Result != mr::Cancel) {
        choice.ConfrictMode = reply.ConfrictMode;
        d = ApplyChoice(sourceFind, destFind, destination, choice, reply.NewName, delimiter);
    }
    d.Asked = true;
    return d;
}

ConflictDecision CheckDestinationConflict(const platform::FindData& sourceFind, const QString& destination,
                                          RememberedChoice choice, OperationAsker& asker, QChar delimiter,
                                          const DestinationLookup& lookup)
{
    QString current = destination;
    for (;;) {
        platform::FindData destFind;
        if (!lookup(current, destFind))
            return Decide(ConflictAction::GoAhead, choice, current, QString());
        ConflictDecision d = ResolveCopyConflict(sourceFind, destFind, current, choice, asker, delimiter);
        if (d.Action != ConflictAction::LookAgain)
            return d;
        choice = d.Choice;
        current = d.Destination;
    }
}

namespace {

// The read-only rule with the question ask asks and the text forced gives
// the log when it goes ahead.
ConflictDecision CheckReadOnly(RememberedChoice choice, const std::function<int()>& ask, const QString& forced)
{
    if (choice.LastAnswer != mr::YesToAll) {
        choice.LastAnswer = ask();
        if (choice.LastAnswer == mr::YesToAll || choice.LastAnswer == mr::Yes)
            choice.ConfrictMode = ConfrictDeleteForce;
        else if (choice.LastAnswer == mr::Cancel)
            choice.ConfrictMode = ConfrictDeleteCancelled;
        else
            choice.ConfrictMode = ConfrictDeleteNothing;
    }
    switch (choice.ConfrictMode) {
    case ConfrictDeleteNothing:
        return Decide(ConflictAction::Skip, choice, QString(), QStringLiteral("中止:なにもしない"));
    case ConfrictDeleteForce:
        return Decide(ConflictAction::GoAhead, choice, QString(), forced);
    default:
        return Decide(ConflictAction::AbortAll, choice, QString(), QString());
    }
}

} // namespace

ConflictDecision CheckDeleteReadOnly(const platform::FindData& find, RememberedChoice choice, OperationAsker& asker)
{
    return CheckReadOnly(choice, [&] { return asker.AskDeleteReadOnly(find.Name); }, QStringLiteral("強制削除..."));
}

ConflictDecision CheckMoveReadOnly(const platform::FindData& find, RememberedChoice choice, OperationAsker& asker)
{
    return CheckReadOnly(choice, [&] { return asker.AskMoveReadOnly(find.Name); }, QStringLiteral("強制移動..."));
}

bool ApplyConflictDecision(const ConflictDecision& decision, TLog1* log, int& confrictMode, int& lastAnswer,
                           QString* destination)
{
    confrictMode = decision.Choice.ConfrictMode;
    lastAnswer = decision.Choice.LastAnswer;
    if (destination)
        *destination = decision.Destination;
    if (log && !decision.LogText.isEmpty())
        log->Append(decision.LogText);
    if (decision.Action == ConflictAction::AbortAll)
        throw Exception(msg::AbortAll);
    return decision.Action == ConflictAction::GoAhead;
}
