#include "ftp/FtpReplyText.h"

#include <QRegularExpression>
#include <vector>

namespace {

// text with each character case folded, as many UTF-16 units as text: a
// character whose folded form would take another number stays.
std::u16string Folded(QStringView text)
{
    std::u16string out(text.utf16(), static_cast<std::size_t>(text.size()));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char16_t c = out[i];
        if (QChar::isHighSurrogate(c) && i + 1 < out.size() && QChar::isLowSurrogate(out[i + 1])) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, out[i + 1]));
            if (QChar::requiresSurrogates(folded)) {
                out[i] = QChar::highSurrogate(folded);
                out[i + 1] = QChar::lowSurrogate(folded);
            }
            ++i;
            continue;
        }
        const char32_t folded = QChar::toCaseFolded(char32_t(c));
        if (!QChar::requiresSurrogates(folded)) out[i] = char16_t(folded);
    }
    return out;
}

bool IsWordChar(char16_t c) { return QChar(c).isLetterOrNumber(); }

// Marks in hide each place of text where secret (both folded) stands as a
// word of its own; a position in breaks (a line's start) is a word's edge
// whatever stands before it. Knuth-Morris-Pratt: linear in text.
void MarkWhole(const std::u16string& text, const std::vector<bool>& breaks, const std::u16string& secret,
               std::vector<bool>& hide)
{
    const std::size_t m = secret.size();
    std::vector<std::size_t> border(m, 0);
    for (std::size_t i = 1, k = 0; i < m; ++i) {
        while (k > 0 && secret[i] != secret[k]) k = border[k - 1];
        if (secret[i] == secret[k]) ++k;
        border[i] = k;
    }
    const bool wordStart = IsWordChar(secret.front());
    const bool wordEnd = IsWordChar(secret.back());
    for (std::size_t i = 0, k = 0; i < text.size(); ++i) {
        while (k > 0 && text[i] != secret[k]) k = border[k - 1];
        if (text[i] == secret[k]) ++k;
        if (k < m) continue;
        k = border[m - 1];
        const std::size_t at = i + 1 - m, end = i + 1;
        const bool edgeBefore = !wordStart || at == 0 || breaks[at] || !IsWordChar(text[at - 1]);
        const bool edgeAfter = !wordEnd || end == text.size() || breaks[end] || !IsWordChar(text[end]);
        if (!edgeBefore || !edgeAfter) continue;
        for (std::size_t j = at; j < end; ++j) hide[j] = true;
    }
}

} // namespace

QStringList MaskSecrets(const QStringList& lines, const QStringList& secrets, SecretEcho echo)
{
    static const QString mask = QStringLiteral("****");
    QStringList kept = lines;
    if (echo == SecretEcho::Command) {
        // An echo of the command cut short: all that follows the verb goes,
        // there and on every later line.
        static const QRegularExpression verb(QStringLiteral("\\b(PASS|ACCT)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
        for (qsizetype i = 0; i < kept.size(); ++i) {
            const QRegularExpressionMatch m = verb.match(kept[i]);
            if (!m.hasMatch()) continue;
            kept[i] = kept[i].left(m.capturedEnd()) + u' ' + mask;
            for (qsizetype j = i + 1; j < kept.size(); ++j) kept[j] = mask;
            break;
        }
    }
    // The lines as one text, each line's start marked: a secret a line end
    // breaks stands in it whole.
    std::u16string text;
    std::vector<bool> breaks;
    for (const QString& line : kept) {
        breaks.resize(text.size() + 1, false);
        breaks[text.size()] = true;
        text += Folded(line);
    }
    breaks.resize(text.size() + 1, false);
    breaks[text.size()] = true;
    std::vector<bool> hide(text.size(), false);
    bool any = false;
    for (const QString& secret : secrets) {
        if (secret.isEmpty()) continue;
        MarkWhole(text, breaks, Folded(secret), hide);
        any = true;
    }
    if (!any) return kept;
    QStringList out;
    out.reserve(kept.size());
    std::size_t at = 0;
    for (const QString& line : kept) {
        QString shown;
        for (qsizetype i = 0; i < line.size(); ++i, ++at) {
            if (!hide[at]) shown += line[i];
            else if (i == 0 || !hide[at - 1]) shown += mask;
        }
        out << shown;
    }
    return out;
}

QStringList FtpReplyLines(const TIdReplyRFC& reply)
{
    // As the server wrote it: a reply of one line "550 text", one of
    // several "550-" first.
    const QString code = QString::number(reply.NumericCode);
    if (reply.Text.isEmpty()) return {code, QString()};
    QStringList lines = FtpShownLines(reply);
    lines.first().prepend(code + (lines.size() > 1 ? u'-' : u' '));
    lines.append(QString());
    return lines;
}

QString FtpReplyMessage(const TIdReplyRFC& reply)
{
    return FtpReplyLines(reply).join(QStringLiteral("\r\n"));
}

QStringList FtpShownLines(const TIdReplyRFC& reply)
{
    return MaskSecrets(reply.Text, reply.Secrets);
}
