#include "ftp/FtpReplyText.h"

#include <QRegularExpression>
#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// text from from on with each character case folded in place: a
// character whose folded form would take another number of units stays.
void FoldFrom(std::u16string& text, std::size_t from)
{
    for (std::size_t i = from; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1])) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, text[i + 1]));
            if (QChar::requiresSurrogates(folded)) {
                text[i] = QChar::highSurrogate(folded);
                text[i + 1] = QChar::lowSurrogate(folded);
            }
            ++i;
            continue;
        }
        const char32_t folded = QChar::toCaseFolded(char32_t(c));
        if (!QChar::requiresSurrogates(folded)) text[i] = char16_t(folded);
    }
}

std::u16string Folded(QStringView text)
{
    std::u16string out(text.utf16(), static_cast<std::size_t>(text.size()));
    FoldFrom(out, 0);
    return out;
}

bool IsWordChar(char16_t c) { return QChar(c).isLetterOrNumber(); }

// Marks in hide each place of text where secret (both folded) stands as a
// word of its own; a position in breaks (a line's start) is a word's edge
// whatever stands before it. Knuth-Morris-Pratt: linear in text.
void MarkWhole(const std::u16string& text, const std::vector<bool>& breaks, const std::u16string& secret,
               std::vector<char>& hide)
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
        std::fill(hide.begin() + static_cast<std::ptrdiff_t>(at), hide.begin() + static_cast<std::ptrdiff_t>(end), 1);
    }
}

} // namespace

QStringList MaskSecrets(const QStringList& lines, const QStringList& secrets, SecretEcho echo)
{
    static constexpr char16_t kMask[] = u"****";
    static const QString mask = QString::fromUtf16(kMask);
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
    if (std::all_of(secrets.begin(), secrets.end(), [](const QString& secret) { return secret.isEmpty(); }))
        return kept;
    // The lines as one text, each line's start marked: a secret a line end
    // breaks stands in it whole.
    std::size_t total = 0;
    for (const QString& line : kept) total += static_cast<std::size_t>(line.size());
    std::u16string text;
    text.reserve(total);
    std::vector<bool> breaks(total + 1, false);
    for (const QString& line : kept) {
        const std::size_t from = text.size();
        breaks[from] = true;
        text.append(reinterpret_cast<const char16_t*>(line.utf16()), static_cast<std::size_t>(line.size()));
        FoldFrom(text, from);
    }
    breaks[total] = true;
    std::vector<char> hide(text.size(), 0);
    for (const QString& secret : secrets)
        if (!secret.isEmpty()) MarkWhole(text, breaks, Folded(secret), hide);
    QStringList out;
    out.reserve(kept.size());
    std::u16string shown;
    std::size_t at = 0;
    for (const QString& line : kept) {
        const auto n = static_cast<std::size_t>(line.size());
        const auto first = hide.begin() + static_cast<std::ptrdiff_t>(at);
        if (std::find(first, first + static_cast<std::ptrdiff_t>(n), 1) == first + static_cast<std::ptrdiff_t>(n)) {
            out << line;
            at += n;
            continue;
        }
        const auto* chars = reinterpret_cast<const char16_t*>(line.utf16());
        shown.clear();
        for (std::size_t i = 0; i < n;) {
            std::size_t end = i;
            const char masked = hide[at + i];
            while (end < n && hide[at + end] == masked) ++end;
            if (masked) shown.append(kMask);
            else shown.append(chars + i, end - i);
            i = end;
        }
        out << QString::fromUtf16(shown.data(), static_cast<qsizetype>(shown.size()));
        at += n;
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
    if (reply.NumericCode != 0) lines.first().prepend(code + (lines.size() > 1 ? u'-' : u' '));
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

namespace {

// A word of a reply's own, as ListingCutShort reads it: its punctuation at
// either end left off, letters only, beginning with "truncat".
bool SaysTruncated(QStringView word)
{
    static const QString kEnds = QStringLiteral(".,;:!?()[]<>'");
    while (!word.isEmpty() && kEnds.contains(word.front())) word = word.mid(1);
    while (!word.isEmpty() && kEnds.contains(word.back())) word.chop(1);
    if (!word.startsWith(QLatin1String("truncat"), Qt::CaseInsensitive)) return false;
    return std::all_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); });
}

// line with what it quotes ("…", to the next quote not doubled) and what it
// names in brackets ([…], as Pure-FTPd names a folder) blanked out, to the
// line's end where one is left open: a path there may hold any words.
QString OwnWords(const QString& line)
{
    QString own;
    own.reserve(line.size());
    QChar closing;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line[i];
        if (closing.isNull()) {
            if (c == u'"' || c == u'[') {
                closing = c == u'"' ? u'"' : u']';
                own += u' ';
            } else {
                own += c;
            }
            continue;
        }
        if (c != closing) continue;
        if (c == u'"' && i + 1 < n && line[i + 1] == u'"') ++i;
        else closing = QChar();
    }
    return own;
}

// Whether a word of line outside its quotes says the listing was cut.
bool LineSaysTruncated(const QString& line)
{
    const QString own = OwnWords(line);
    const QStringView words(own);
    const qsizetype n = words.size();
    qsizetype wordStart = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && !words[i].isSpace()) continue;
        if (SaysTruncated(words.mid(wordStart, i - wordStart))) return true;
        wordStart = i + 1;
    }
    return false;
}

// The words a server ends the listing of a folder it could not read with,
// after an empty data connection: a row per server's wording.
const QLatin1String kUnreadWords[] = {
    QLatin1String("failed to open directory"), // vsftpd: "226 Transfer done (but failed to open directory)."
    QLatin1String("unable to read"),           // Pure-FTPd: "226-Sorry, we were unable to read [/path]"
};

// Whether text holds phrase as words of their own, in any letter case.
bool SaysPhrase(const QString& text, QLatin1String phrase)
{
    for (qsizetype at = text.indexOf(phrase, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(phrase, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + phrase.size();
        if ((at == 0 || !text[at - 1].isLetterOrNumber()) && (end == text.size() || !text[end].isLetterOrNumber()))
            return true;
    }
    return false;
}

bool LineSaysUnread(const QString& line)
{
    const QString own = OwnWords(line);
    return std::any_of(std::begin(kUnreadWords), std::end(kUnreadWords),
                       [&](QLatin1String words) { return SaysPhrase(own, words); });
}

} // namespace

bool ListingCutShort(const TIdReplyRFC& reply)
{
    if (reply.NumericCode / 100 != 2) return false;
    return std::any_of(reply.Text.begin(), reply.Text.end(), LineSaysTruncated);
}

bool ListingUnread(const TIdReplyRFC& reply)
{
    if (reply.NumericCode / 100 != 2) return false;
    return std::any_of(reply.Text.begin(), reply.Text.end(), LineSaysUnread);
}
