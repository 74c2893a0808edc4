/*
 * Builds the literal-replace rule from the page's fields and escapes regex special characters.
 */
#include "foundation/SimpleReplaceRule.h"

QString EscapeRegexLiteral(const QString& text)
{
    static const QString special = QStringLiteral(".[]{}()\\*+?|^$");
    QString out;
    // Each character becomes at most two, so "a.b" turns into "a\.b" without reallocating.
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        if (special.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

ModifyAllParams SimpleReplaceRule(const QString& text, const QString& replacement, bool ignoreCase, int part)
{
    ModifyAllParams rule;
    rule.Mode = ChgFNameReplaceLiteral;
    rule.Src = text;
    rule.Dst = replacement;
    rule.IgnoreCase = ignoreCase;
    rule.Part = part;
    return rule;
}
