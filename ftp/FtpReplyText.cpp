#include "ftp/FtpReplyText.h"

#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace {

// word, case folded, holds a piece of secret (folded): a run of three of
// its characters (all of a shorter secret), or, without the punctuation
// around it that the secret lacks, is a part of it.
bool HoldsPiece(const QString& word, const QString& secret)
{
    const qsizetype run = std::min<qsizetype>(3, secret.size());
    for (qsizetype i = 0; i + run <= word.size(); ++i)
        if (secret.contains(QStringView(word).mid(i, run))) return true;
    const auto around = [&](QChar c) { return !c.isLetterOrNumber() && !secret.contains(c); };
    qsizetype b = 0, e = word.size();
    while (b < e && around(word[b])) ++b;
    while (e > b && around(word[e - 1])) --e;
    return e > b && secret.contains(QStringView(word).mid(b, e - b));
}

} // namespace

QStringList MaskSecretEchoes(const QStringList& lines, const QStringList& secrets)
{
    QStringList folded;
    for (const QString& s : secrets)
        if (!s.isEmpty()) folded << s.toCaseFolded();
    const auto holds = [&](const QString& word) {
        const QString w = word.toCaseFolded();
        return std::any_of(folded.begin(), folded.end(), [&](const QString& s) { return HoldsPiece(w, s); });
    };
    static const QRegularExpression verb(QStringLiteral("\\b(PASS|ACCT)\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Each line as its words and the blanks between them.
    std::vector<QStringList> words;
    std::vector<QStringList> gaps;
    bool echoed = false;
    for (const QString& line : lines) {
        QString text = line;
        // An echo of the command cut short: all that follows the verb goes,
        // there and on every later line.
        if (echoed) text = QStringLiteral("****");
        else if (const QRegularExpressionMatch m = verb.match(text); m.hasMatch()) {
            text = text.left(m.capturedEnd()) + QStringLiteral(" ****");
            echoed = true;
        }
        QStringList w, g;
        qsizetype at = 0;
        for (QRegularExpressionMatchIterator it = blanks.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            w << text.mid(at, m.capturedStart() - at);
            g << m.captured();
            at = m.capturedEnd();
        }
        w << text.mid(at);
        words.push_back(w);
        gaps.push_back(g);
    }
    std::vector<std::vector<bool>> hide(words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        hide[i].resize(static_cast<size_t>(words[i].size()));
        for (qsizetype j = 0; j < words[i].size(); ++j) hide[i][static_cast<size_t>(j)] = holds(words[i][j]);
        // An echo broken over lines: the word a line ends with and the one
        // the next begins with may be two halves of one piece.
        if (i > 0 && holds(words[i - 1].last() + words[i].first())) {
            hide[i - 1].back() = true;
            hide[i].front() = true;
        }
    }
    QStringList masked;
    for (size_t i = 0; i < words.size(); ++i) {
        QString text;
        for (qsizetype j = 0; j < words[i].size(); ++j) {
            const QString& word = words[i][j];
            text += (hide[i][static_cast<size_t>(j)] && !word.isEmpty() ? QStringLiteral("****") : word) + gaps[i].value(j);
        }
        masked << text;
    }
    return masked;
}

QStringList MaskQuotedSecrets(const QStringList& lines, const QStringList& secrets)
{
    QStringList out = lines;
    for (QString& line : out) {
        for (const QString& secret : secrets) {
            if (secret.isEmpty()) continue;
            for (qsizetype at = line.indexOf(secret, 0, Qt::CaseInsensitive); at >= 0;
                 at = line.indexOf(secret, at, Qt::CaseInsensitive)) {
                const qsizetype end = at + secret.size();
                const bool inWord = (at > 0 && line[at - 1].isLetterOrNumber() && secret.front().isLetterOrNumber()) ||
                                    (end < line.size() && line[end].isLetterOrNumber() && secret.back().isLetterOrNumber());
                if (inWord) {
                    ++at;
                    continue;
                }
                line.replace(at, secret.size(), QStringLiteral("****"));
                at += 4;
            }
        }
    }
    return out;
}

QStringList FtpReplyLines(const TIdReplyRFC& reply)
{
    const QString code = QString::number(reply.NumericCode) + QLatin1Char('-');
    if (reply.Text.isEmpty()) return {code};
    QStringList lines = FtpShownLines(reply);
    lines.first().prepend(code);
    lines.append(QString());
    return lines;
}

QString FtpReplyMessage(const TIdReplyRFC& reply)
{
    return FtpReplyLines(reply).join(QStringLiteral("\r\n"));
}

QStringList FtpShownLines(const TIdReplyRFC& reply)
{
    return MaskQuotedSecrets(reply.Text, reply.Secrets);
}
