#include "ftp/FtpPutInPlace.h"

#include "foundation/PathUtil.h"
#include "ftp/FtpEx.h"
#include "ftp/FtpRemoteLookup.h"
#include "platform/Exception.h"
#include "platform/PathParts.h"

#include <QRandomGenerator>

namespace {

// How often a name found free and then taken by another client goes back
// to the conflict rules before the file fails.
constexpr int kDecideRounds = 8;

} // namespace

QString FtpStoreNotes::Text() const
{
    QString text;
    if (!TempRefused.isEmpty()) text += QStringLiteral(" (一時ファイル名での保存が拒否されました: ") + TempRefused + QLatin1Char(')');
    if (InPlace) text += QStringLiteral(" (一時ファイルを経由せずに上書きしました)");
    if (!Hidden.isEmpty())
        text += QStringLiteral(" (サーバーに一時ファイルが残っています: ") + Hidden.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (!OldFile.isEmpty()) text += QStringLiteral(" (元のファイルはサーバーに次の名前で残っています: ") + OldFile + QLatin1Char(')');
    if (!OldCopy.isEmpty())
        text += QStringLiteral(" (元のファイルのコピーがサーバーに残っています: ") + OldCopy + QLatin1Char(')');
    if (!Cut.isEmpty()) text += QStringLiteral(" (途中までのファイルがサーバーに残っています: ") + Cut + QLatin1Char(')');
    if (!UnsureFrom.isEmpty())
        text += QStringLiteral(" (名前の変更が済んだか確かめられません: ") + UnsureFrom + QStringLiteral(" → ") + UnsureTo
                + QLatin1Char(')');
    if (!WentAway.isEmpty())
        text += QStringLiteral(" (一時ファイルは保存先のフォルダとともにほかのプログラムに移動または削除されました: ") + WentAway
                + QLatin1Char(')');
    if (!ModeNotKept.isEmpty()) text += QStringLiteral(" (") + ModeNotKept + QLatin1Char(')');
    return text;
}

QString FtpHiddenBeside(const QString& path, const char* kind)
{
    return CombinePath(platform::ParentPath(path),
                       QStringLiteral(".vesk2-%1-%2")
                           .arg(QLatin1String(kind))
                           .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')),
                       u'/');
}

QString FtpWithNote(QString text, const QString& note)
{
    if (note.isEmpty()) return text;
    while (text.endsWith(u'\n') || text.endsWith(u'\r')) text.chop(1);
    return text + note;
}

FtpPutInPlace::FtpPutInPlace(TFtpEx& connection, FtpRemoteLookup& remote, RemoveFile removeAside)
    : connection_(connection), remote_(remote), removeAside_(std::move(removeAside))
{
    if (!removeAside_) removeAside_ = [this](const QString& path) { return Remove(path); };
}

bool FtpPutInPlace::Remove(const QString& path)
{
    try {
        connection_.DeleteEx(path);
        return true;
    } catch (const std::exception& e) {
        // Refused: nothing is left when the server shows it has no such file
        // now (a refused STOR made none); a name it cannot tell about may stay.
        if (ClassifyFtpFailure(e, connection_) != FtpFailure::Refused) return false;
        try {
            return connection_.Connected() && remote_.Now(path) == FtpPresence::Absent;
        } catch (const std::exception&) {
            return false;
        }
    }
}

QString FtpPutInPlace::Rename(const QString& from, const QString& to, std::int64_t size, FtpStoreNotes& notes)
{
    try {
        try {
            connection_.RenameEx(from, to);
            return TFtpEx::ReplyMessage(connection_.LastCmdResult);
        } catch (const Exception& e) {
            if (ClassifyFtpFailure(e, connection_) != FtpFailure::Refused) throw;
            // Done all the same only where the new name is seen holding a
            // file of the moved size and the old name is seen gone: a name
            // the listing leaves out is not gone.
            std::int64_t now = -1;
            if (remote_.Now(to, &now) != FtpPresence::Present || (size >= 0 && now != size)
                || remote_.Now(from) != FtpPresence::Absent)
                throw;
            return e.Message();
        }
    } catch (const Exception& e) {
        // No answer came: the rename may be done or not.
        const FtpFailure failure = ClassifyFtpFailure(e, connection_);
        if (failure == FtpFailure::Lost || failure == FtpFailure::Stopped) {
            notes.UnsureFrom = from;
            notes.UnsureTo = to;
        }
        throw;
    }
}

FtpPutInPlace::Result FtpPutInPlace::Put(const QString& from, const QString& to, std::int64_t size, bool replacing,
                                         FtpStoreNotes& notes)
{
    Result result;
    try {
        result.Reply = Rename(from, to, size, notes);
        result.How = Placed::Done;
        return result;
    } catch (const Exception& e) {
        if (ClassifyFtpFailure(e, connection_) != FtpFailure::Refused) throw;
        result.Refusal = std::current_exception();
    }
    // Refused: either this user may not rename (that name), or the name is
    // taken and the server renames onto no existing file.
    if (remote_.Now(to) == FtpPresence::Absent) return result;
    if (!replacing) {
        // Found free before and taken now: another client stored it.
        result.How = Placed::Taken;
        return result;
    }
    // A folder is never put aside to make room for a file.
    if (connection_.ChangeDirTest(to)) return result;
    // The old file steps aside rather than going first: until the new one
    // has its name, the old one can still come back.
    const QString aside = FtpHiddenBeside(to, "old");
    try {
        Rename(to, aside, -1, notes);
    } catch (const Exception& e) {
        // Unanswered: the notes say the step aside may or may not be done.
        if (ClassifyFtpFailure(e, connection_) != FtpFailure::Refused) throw;
        // A server that copies where it cannot rename leaves the copy
        // behind its refusal.
        if (remote_.Now(aside) == FtpPresence::Present) notes.OldCopy = aside;
        return result;
    }
    try {
        result.Reply = Rename(from, to, size, notes);
    } catch (const Exception& e) {
        // Back under its name, unless something took the name meanwhile
        // (another client's file): then it stays aside, named.
        notes.OldFile = aside;
        if (ClassifyFtpFailure(e, connection_) != FtpFailure::Refused) throw;
        if (remote_.Now(to) != FtpPresence::Absent) throw;
        try {
            Rename(aside, to, -1, notes);
        } catch (const Exception&) {
            if (notes.UnsureFrom == aside) notes.OldFile.clear(); // the note on the rename names it
            throw;
        }
        notes.OldFile.clear();
        result.Refusal = std::current_exception();
        return result;
    }
    if (!removeAside_(aside)) notes.Hidden << aside;
    result.How = Placed::Done;
    return result;
}

bool FtpPutInPlace::LookAgain(QString& to, bool& replacing, const DecideAgain& decideAgain, const QString& busy,
                              const QString& own, const StillJudged& still)
{
    for (int round = 1;; ++round) {
        if (replacing ? !still || still(to) : remote_.FileNow(to, own) == FtpPresence::Absent) return true;
        // Free at the last look, taken (or untold) now, or another file than
        // the one judged: another client stored (or removed) it meanwhile,
        // and the conflict rules decide again.
        if (round == kDecideRounds) throw Exception(busy);
        if (!decideAgain(to)) return false;
    }
}

FtpPutInPlace::Result FtpPutInPlace::PutDeciding(const QString& from, QString& to, std::int64_t size, bool& replacing,
                                                 FtpStoreNotes& notes, const DecideAgain& decideAgain,
                                                 const QString& busy)
{
    for (int round = 1;; ++round) {
        Result result = Put(from, to, size, replacing, notes);
        if (result.How != Placed::Taken) return result;
        // Free at the last look, refused now: another client stored it
        // meanwhile, and the conflict rules decide again.
        if (round == kDecideRounds) throw Exception(busy);
        if (!decideAgain(to)) return result;
    }
}
