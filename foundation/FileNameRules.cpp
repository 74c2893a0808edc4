#include "foundation/FileNameRules.h"

#include "foundation/ModifyAllParams.h"
#include "foundation/SimpleReplaceRule.h"
#include "foundation/WideRegex.h"
#include "platform/Exception.h"

#include <QStringList>

#include <array>

namespace {

constexpr int kNumericPatterns = 5;
constexpr int kMaxFillDigits = 255; // NAME_MAX

// Pattern k selects the k-th run of ASCII digits: group 1 before it, group 2
// the run, group 3 after it. Built once; only read afterwards.
const boost::wregex& NumericField(int idx)
{
    static const std::array<boost::wregex, kNumericPatterns> patterns = {
        boost::wregex(L"^([^0-9]*)([0-9]+)(.*)$"),
        boost::wregex(L"^([^0-9]*[0-9]+[^0-9]+)([0-9]+)(.*)$"),
        boost::wregex(L"^([^0-9]*[0-9]+[^0-9]+[0-9]+[^0-9]+)([0-9]+)(.*)$"),
        boost::wregex(L"^([^0-9]*[0-9]+[^0-9]+[0-9]+[^0-9]+[0-9]+[^0-9]+)([0-9]+)(.*)$"),
        boost::wregex(L"^([^0-9]*[0-9]+[^0-9]+[0-9]+[^0-9]+[0-9]+[^0-9]+[0-9]+[^0-9]+)([0-9]+)(.*)$"),
    };
    return patterns[static_cast<size_t>(idx - 1)];
}

void CheckNumericIndex(const char* rule, int idx)
{
    if (idx < 1 || idx > kNumericPatterns)
        throw Exception(QString::fromLatin1(rule) + QStringLiteral("のnumeric_idxが範囲外です。"));
}

// The text of the chosen part, and how to put a new text back.
struct NamePart {
    NamePart(const QString& name, int part) : part_(part)
    {
        if (part == 0) {
            text = name;
        } else if (part == 1 || part == 2) {
            SplitFileNameExt(name, stem_, ext_);
            text = part == 1 ? stem_ : ext_;
        }
    }
    QString Reassemble(const QString& newText) const
    {
        switch (part_) {
        case 0:
            return newText;
        case 1:
            return newText + ext_;
        case 2:
            return stem_ + newText;
        default:
            return newText;
        }
    }
    QString text;

private:
    int part_;
    QString stem_;
    QString ext_;
};

} // namespace

int ChgFileNameMaxNumericIndex()
{
    return kNumericPatterns;
}

int ChgFileNameMaxFillDigits()
{
    return kMaxFillDigits;
}

qsizetype FileNameExtStart(QStringView name)
{
    // A "." that begins the last element marks a hidden name, not an
    // extension: ".bashrc" has none, ".config.bak" has ".bak".
    const qsizetype start = name.lastIndexOf(u'/') + 1;
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= start ? name.size() : dot;
}

void SplitFileNameExt(const QString& name, QString& stem, QString& ext)
{
    const qsizetype dot = FileNameExtStart(name);
    ext = name.mid(dot);
    stem = name.left(dot);
}

namespace {

// Puts change(number) in place of the numeric field numeric_idx of the
// chosen part of name. False, result untouched, when the part has no such
// field or change leaves the number as it is (returns false).
template <class Change>
bool RewriteNumericField(const char* function, const QString& name, int numeric_idx, int part, QString& result,
                         Change change)
{
    CheckNumericIndex(function, numeric_idx);
    const NamePart chosen(name, part);
    const std::wstring text = ToWide(chosen.text);
    boost::wsmatch m;
    if (!boost::regex_match(text, m, NumericField(numeric_idx)))
        return false;
    QString number = FromWide(m[2]);
    if (!change(number))
        return false;
    result = chosen.Reassemble(FromWide(m[1]) + number + FromWide(m[3]));
    return true;
}

// A group's text in upper or lower case. QString's own conversion writes
// U+FFFD for a lone surrogate (a byte the name keeps), so the runs between
// them are converted and the kept bytes copied as they are.
QString ChangeCase(const QString& text, bool upper)
{
    QString out;
    out.reserve(text.size());
    qsizetype run = 0;
    const qsizetype n = text.size();
    const auto flush = [&](qsizetype end) {
        const QString part = text.mid(run, end - run);
        out += upper ? part.toUpper() : part.toLower();
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i; // a pair: one character
            continue;
        }
        if (!QChar::isSurrogate(c))
            continue;
        flush(i);
        out += text.at(i);
        run = i + 1;
    }
    flush(n);
    return out;
}

} // namespace

bool ChgFileNameZeroFill(const QString& name, int numeric_idx, int digits, int part, QString& result)
{
    // More zeros than a name can hold would only build a huge text to fail on.
    if (digits > kMaxFillDigits)
        throw Exception(QStringLiteral("ChgFileNameZeroFillのdigitsが範囲外です。"));
    return RewriteNumericField("ChgFileNameZeroFill", name, numeric_idx, part, result, [digits](QString& number) {
        if (number.size() >= digits)
            return false;
        number = (QString(digits, u'0') + number).right(digits);
        return true;
    });
}

bool ChgFileNameZeroSuppress(const QString& name, int numeric_idx, int part, QString& result)
{
    return RewriteNumericField("ChgFileNameZeroSuppress", name, numeric_idx, part, result, [](QString& number) {
        qsizetype zeros = 0;
        while (zeros < number.size() && number.at(zeros) == u'0')
            ++zeros;
        number = zeros == number.size() ? QStringLiteral("0") : number.mid(zeros);
        return true;
    });
}

bool RegexReplaceName(const QString& name, const QString& pattern, const QString& replacement, bool ignoreCase,
                      int part, QString& result)
{
    const boost::wregex re = CompileWideRegex(pattern, ignoreCase);
    const NamePart chosen(name, part);
    const std::wstring text = ToWide(chosen.text);
    boost::wsmatch m;
    if (!boost::regex_match(text, m, re))
        return false;
    // One pass over the replacement, so text put in from a group (a name
    // containing "$1") is never read as a reference again. "$12" takes group
    // 12 when the pattern has it, else group 1 and a literal "2"; a number
    // above the group count stays as it is.
    const int groups = static_cast<int>(m.size()) - 1;
    QString out;
    const qsizetype n = replacement.size();
    for (qsizetype i = 0; i < n;) {
        int caseMode = 0; // 1 upper, 2 lower
        qsizetype dollar = i;
        if (replacement.at(i) == u'\\' && i + 2 < n && replacement.at(i + 2) == u'$' &&
            (replacement.at(i + 1) == u'U' || replacement.at(i + 1) == u'L')) {
            caseMode = replacement.at(i + 1) == u'U' ? 1 : 2;
            dollar = i + 2;
        }
        if (replacement.at(dollar) != u'$' || dollar + 1 >= n || !replacement.at(dollar + 1).isDigit() ||
            replacement.at(dollar + 1).unicode() > u'9') {
            out += replacement.at(i);
            ++i;
            continue;
        }
        // Longest run of digits that names an existing group ("0" alone for a leading zero).
        int group = -1;
        qsizetype used = 0;
        int value = 0;
        for (qsizetype k = dollar + 1; k < n && replacement.at(k).unicode() >= u'0' && replacement.at(k).unicode() <= u'9'; ++k) {
            if (k > dollar + 1 && value == 0) break;
            value = value * 10 + (replacement.at(k).unicode() - u'0');
            if (value > groups) break;
            group = value;
            used = k - dollar;
        }
        if (group < 0) {
            out += replacement.at(i);
            ++i;
            continue;
        }
        const QString g = FromWide(m[group]);
        out += caseMode == 0 ? g : ChangeCase(g, caseMode == 1);
        i = dollar + 1 + used;
    }
    result = chosen.Reassemble(out);
    return true;
}

bool WildcardReplaceName(const QString& name, const QString& wildcard, const QString& replacement, bool ignoreCase,
                         int part, QString& result)
{
    return RegexReplaceName(name, WildcardToRegex(wildcard), replacement, ignoreCase, part, result);
}

bool LiteralReplaceName(const QString& name, const QString& text, const QString& replacement, bool ignoreCase,
                        int part, QString& result)
{
    // The first group takes as much as it can: the last occurrence is found.
    const boost::wregex re = CompileWideRegex(QStringLiteral("(.*)") + EscapeRegexLiteral(text) + QStringLiteral("(.*)"),
                                              ignoreCase);
    const NamePart chosen(name, part);
    const std::wstring wide = ToWide(chosen.text);
    boost::wsmatch m;
    if (!boost::regex_match(wide, m, re))
        return false;
    result = chosen.Reassemble(FromWide(m[1]) + replacement + FromWide(m[2]));
    return true;
}

bool RenameByRule(const ModifyAllParams& rule, const QString& name, QString& result)
{
    switch (rule.Mode) {
    case ChgFNameZeroFill:
        return ChgFileNameZeroFill(name, rule.NumericIdx, rule.FillCnt, rule.Part, result);
    case ChgFNameZeroSuppress:
        return ChgFileNameZeroSuppress(name, rule.NumericIdx, rule.Part, result);
    case ChgFNameReplace:
        return rule.Regex ? RegexReplaceName(name, rule.Src, rule.Dst, rule.IgnoreCase, rule.Part, result)
                          : WildcardReplaceName(name, rule.Src, rule.Dst, rule.IgnoreCase, rule.Part, result);
    case ChgFNameReplaceLiteral:
        return LiteralReplaceName(name, rule.Src, rule.Dst, rule.IgnoreCase, rule.Part, result);
    default:
        return false;
    }
}

QString WildcardToRegex(const QString& wildcard)
{
    QStringList items;
    if (!wildcard.isEmpty())
        items = wildcard.split(u'|');
    static const std::array<std::pair<const char16_t*, const char16_t*>, 10> escapes = {{
        {u"\\", u"\\\\"},
        {u".", u"\\."},
        {u"[", u"\\["},
        {u"]", u"\\]"},
        {u"-", u"\\-"},
        {u"^", u"\\^"},
        {u"?", u"\\?"},
        {u"+", u"\\+"},
        {u"$", u"\\$"},
        {u"*", u".*"},
    }};
    for (QString& item : items) {
        for (const auto& [from, to] : escapes)
            item.replace(QString::fromUtf16(from), QString::fromUtf16(to));
        if (items.size() > 1)
            item = QLatin1Char('(') + item + QLatin1Char(')');
    }
    return QLatin1Char('^') + items.join(u'|') + QLatin1Char('$');
}
