#include "foundation/SimpleReplaceRule.h"

QString EscapeRegexLiteral(const QString& text)
{
    static const QString special = QStringLiteral(".[]{}()\\*+?|^$");
    QString out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        if (special.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

void SimpleReplaceRule(const QString& text, const QString& replacement, bool& regex, QString& pattern,
                       QString& format)
{
    regex = true;
    // The first group takes as much as it can: the last occurrence is replaced.
    pattern = QStringLiteral("(.*)") + EscapeRegexLiteral(text) + QStringLiteral("(.*)");
    format = QStringLiteral("$1") + replacement + QStringLiteral("$2");
}
