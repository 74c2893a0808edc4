#include "ftp/FtpMoveProof.h"

#include "platform/Exception.h"

QString CheckMoveProof(const FtpMoveProof& proof)
{
    if (proof.RemoteSize < 0)
        throw Exception(QStringLiteral("サーバーのファイルのサイズが確かめられないため削除しません(") + proof.RemotePath
                        + QLatin1Char(')'));
    const std::int64_t lineEnds = proof.Sent.Wire - proof.Sent.Local;
    if (proof.RemoteSize != proof.LocalSize && (lineEnds == 0 || proof.RemoteSize != proof.LocalSize + lineEnds))
        throw Exception(QStringLiteral("サイズが一致しないため削除しません(%1: %2 / %3)")
                            .arg(proof.RemotePath)
                            .arg(proof.RemoteSize)
                            .arg(proof.LocalSize));
    const QString size = lineEnds == 0 ? QStringLiteral("サイズ") : QStringLiteral("サイズ(改行の変換分を含む)");
    if (proof.TimeTaken.isEmpty()) return QStringLiteral("(照合: ") + size + QStringLiteral("のみ、更新日時はサーバーが答えません)");
    if (proof.TimeNow != proof.TimeTaken)
        throw Exception(QStringLiteral("サーバーのファイルの更新日時が変わったため削除しません(%1: %2 / %3)")
                            .arg(proof.RemotePath, proof.TimeTaken,
                                 proof.TimeNow.isEmpty() ? QStringLiteral("不明") : proof.TimeNow));
    return QStringLiteral("(照合: ") + size + QStringLiteral("と更新日時)");
}
