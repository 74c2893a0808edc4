/*
 * Splits a setting's list text into items and joins items back. Join quotes exactly the items
 * holding a blank, a quote or the delimiter, the characters where an unquoted item would stop.
 */
#include "foundation/DelimitedText.h"

namespace {

constexpr QChar kQuote = u'"';

bool IsBlank(QChar c)
{
    return c.unicode() <= u' ';
}

} // namespace

QStringList SplitDelimitedText(const QString& text, QChar delimiter)
{
    QStringList out;
    const qsizetype n = text.size();
    qsizetype p = 0;
    auto skipBlanks = [&] {
        while (p < n && IsBlank(text[p])) ++p;
    };
    skipBlanks();
    while (p < n) {
        QString item;
        // In a quoted item a doubled quote is one literal quote and a single quote closes it; an
        // unclosed quote takes the rest of the text.
        if (text[p] == kQuote) {
            ++p;
            while (p < n) {
                if (text[p] == kQuote) {
                    if (p + 1 < n && text[p + 1] == kQuote) {
                        item += kQuote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < n && text[p].unicode() > u' ' && text[p] != delimiter) ++p;
            item = text.mid(start, p - start);
        }
        out.append(item);
        skipBlanks();
        if (p < n && text[p] == delimiter) {
            if (p + 1 == n) out.append(QString()); // a trailing delimiter ends in an empty item
            ++p;
            skipBlanks();
        }
    }
    return out;
}

QString JoinDelimitedText(const QStringList& items, QChar delimiter)
{
    QString out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) out += delimiter;
        const QString& item = items[i];
        bool quote = false;
        for (QChar c : item)
            if (c.unicode() <= u' ' || c == kQuote || c == delimiter) quote = true;
        if (!quote) {
            out += item;
            continue;
        }
        // Example: a"b is written as "a""b", which the split reads back as a"b.
        QString escaped = item;
        escaped.replace(kQuote, QStringLiteral("\"\""));
        out += kQuote + escaped + kQuote;
    }
    return out;
}
