/*
 * Decides whether the server's copy proves a move done before its source is deleted. The size
 * comes first: the bytes on the wire are compared with the server's file in the form that server
 * keeps text. Then the MDTM time taken earlier is compared with the one given now. Any failure
 * throws DeclinedError through Decline; otherwise CheckMoveProof returns the log note naming what
 * was compared. TextFormOf supplies the text form from the SYST reply.
 */
#include "ftp/FtpMoveProof.h"

#include "platform/Exception.h"

namespace {

[[noreturn]] void Decline(const QString& message) { throw DeclinedError(OsError::WholeMessage{}, 0, message); }

QString FormName(FtpTextForm form) { return form == FtpTextForm::Lf ? QStringLiteral("LF") : QStringLiteral("CR LF"); }

// The server's file, counted as the server counts it (how: how it was
// counted, said before the count), holds the bytes on the wire.
void RequireWireSize(const FtpMoveProof& proof, std::int64_t counted, const QString& how)
{
    // The expected side is always the wire count; how is spliced in before the numbers, so an
    // empty how leaves the plain message.
    if (counted != proof.Sent.Wire)
        Decline((QStringLiteral("サイズが一致しないため削除しません(%1: ") + how + QStringLiteral("%2 / %3)"))
                    .arg(proof.RemotePath, QString::number(counted), QString::number(proof.Sent.Wire)));
}

} // namespace

FtpTextForm TextFormOf(const QString& systemDesc)
{
    // simplified() collapses blanks, so "  UNIX  Type: L8" yields "UNIX"; an empty reply yields an
    // empty word and so Unknown.
    const QString kind = systemDesc.simplified().section(u' ', 0, 0);
    if (kind.compare(QLatin1String("UNIX"), Qt::CaseInsensitive) == 0) return FtpTextForm::Lf;
    if (kind.compare(QLatin1String("Windows_NT"), Qt::CaseInsensitive) == 0) return FtpTextForm::CrLf;
    return FtpTextForm::Unknown;
}

QString CheckMoveProof(const FtpMoveProof& proof)
{
    const FtpTransferBytes& sent = proof.Sent;
    // Checked first, so an unknown size (-1) is never compared with a byte count.
    if (proof.RemoteSize < 0)
        Decline(QStringLiteral("サーバーのファイルのサイズが確かめられないため削除しません(") + proof.RemotePath
                + QLatin1Char(')'));
    if (proof.LocalSize != sent.Local)
        Decline(QStringLiteral("ローカルのファイルのサイズが転送した量と一致しないため削除しません(%1 / %2)")
                    .arg(proof.LocalSize)
                    .arg(sent.Local));
    QString size;
    // With no line ends the server's form makes no difference, so the server's size must equal the
    // wire bytes.
    if (sent.LineEnds == 0) {
        RequireWireSize(proof, proof.RemoteSize, {});
        size = QStringLiteral("サイズ");
    } else if (proof.TextSize >= 0 && proof.TextSize != proof.RemoteSize) {
        // The server counts the line ends it converts.
        RequireWireSize(proof, proof.TextSize, QStringLiteral("テキストとして "));
        size = QStringLiteral("テキストとしてのサイズ");
    } else {
        const FtpTextForm form = TextFormOf(proof.System);
        if (form == FtpTextForm::Unknown)
            Decline(QStringLiteral("サーバーが改行をどの形で保存するか分からないため削除しません(%1: SYST %2)")
                        .arg(proof.RemotePath,
                             proof.System.isEmpty() ? QStringLiteral("の答えなし") : proof.System.simplified()));
        // Example: Wire 1000 with LineEnds 10 expects 990 on an LF server and 1000 on a CR LF
        // server.
        const std::int64_t expected = form == FtpTextForm::Lf ? sent.Wire - sent.LineEnds : sent.Wire;
        if (proof.RemoteSize != expected)
            Decline(QStringLiteral("サイズが一致しないため削除しません(%1: %2 / %3、改行 %4 個を%5で保存する形のサイズ。"
                                   "改行の形式が混ざったファイルと途中で切れた転送はサイズでは見分けられません)")
                        .arg(proof.RemotePath, QString::number(proof.RemoteSize), QString::number(expected),
                             QString::number(sent.LineEnds), FormName(form)));
        size = QStringLiteral("サイズ(改行の変換分を含む)");
    }
    // No earlier time means size alone is the proof, and the note says so.
    if (proof.TimeTaken.isEmpty()) return QStringLiteral("(照合: ") + size + QStringLiteral("のみ、更新日時はサーバーが答えません)");
    // A time given before and none now (the server refuses MDTM for that
    // name) is not known, which is no change.
    if (proof.TimeNow.isEmpty())
        Decline(QStringLiteral("サーバーのファイルの更新日時が確かめられないため削除しません(%1: MDTM %2 / 答えなし)")
                    .arg(proof.RemotePath, proof.TimeTaken));
    // MDTM texts are compared as exact strings, with no parsing.
    if (proof.TimeNow != proof.TimeTaken)
        Decline(QStringLiteral("サーバーのファイルの更新日時が変わったため削除しません(%1: %2 / %3)")
                    .arg(proof.RemotePath, proof.TimeTaken, proof.TimeNow));
    return QStringLiteral("(照合: ") + size + QStringLiteral("と更新日時)");
}
