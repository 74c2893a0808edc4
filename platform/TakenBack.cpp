/*
 * Builds the multi-line errors thrown after a file a step made was taken back. Each public
 * function reduces its case to a list of lines, and ThrowLines turns that list into a
 * DeclinedError or an OsError with the same errno, so the FailedBy choice holds on every path.
 */
#include "platform/TakenBack.h"

#include "platform/Exception.h"

#include <QStringList>

namespace platform {

namespace {

[[noreturn]] void ThrowLines(FailedBy by, int err, const QStringList& lines)
{
    if (by == FailedBy::Program)
        throw DeclinedError(OsError::WholeMessage{}, err, lines);
    throw OsError(OsError::WholeMessage{}, err, lines);
}

} // namespace

void ThrowKeeping(int err, const QString& message, const QString& note, const QString& kept, FailedBy by)
{
    ThrowLines(by, err, QStringList{message, note + QStringLiteral(": ") + kept});
}

void ThrowAfterTakingBack(MadeFileRemoval removal, int err, const QString& message, const QString& changed,
                          const QString& stuck, const QString& kept, FailedBy by)
{
    // ThrowKeeping never returns, so only a removal that is neither Changed nor Failed reaches the
    // one-line throw below.
    if (removal == MadeFileRemoval::Changed)
        ThrowKeeping(err, message, changed, kept, by);
    if (removal == MadeFileRemoval::Failed)
        ThrowKeeping(err, message, stuck, kept, by);
    ThrowLines(by, err, QStringList{message});
}

void ThrowOldNameStays(MadeFileRemoval takenBack, int err, const QString& oldShown, const QString& newShown)
{
    // The first line is the old name's own system message; the note names newShown.
    ThrowAfterTakingBack(takenBack, err, OsError(err, oldShown).Message(),
                         QStringLiteral("新しい名前のファイルは変更されたため、削除せずに残しました"),
                         QStringLiteral("新しい名前のファイルを削除できませんでした"), newShown);
}

} // namespace platform
