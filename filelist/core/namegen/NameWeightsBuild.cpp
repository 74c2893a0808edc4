#include "filelist/core/namegen/NameWeightsBuild.h"

#include "filelist/core/NameWeights.h"
#include "platform/Iconv.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <iterator>
#include <vector>

namespace kelnor {

namespace {

// The ASCII symbols in the collation's order, control characters first;
// symbols beyond ASCII follow them in code order.
constexpr char16_t kAsciiSymbols[] = u"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10"
                                     u"\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f\x7f"
                                     u"'- !\"#$%&()*,./:;?@[\\]^_`{|}~+<=>";

std::uint8_t MarkWeight(char32_t mark)
{
    if (mark >= 0x300 && mark <= 0x36f) return static_cast<std::uint8_t>(mark - 0x2ff);
    if (mark == 0x3099) return 0x71; // voiced (が)
    if (mark == 0x309a) return 0x72; // semi-voiced (ぱ)
    return static_cast<std::uint8_t>(0x80 | (mark & 0x7f));
}

struct Decomposed {
    char32_t base;
    std::uint8_t mark = 0;
    bool form = false;
};

// The character a unit is a form of, with the first mark it carries. Hangul
// syllables and characters whose form would start with a blank (the spacing
// accents, ゛) stay what they are.
Decomposed Decompose(char32_t c)
{
    Decomposed d{c};
    for (int depth = 0; depth < 8; ++depth) {
        const QChar::Decomposition tag = QChar::decompositionTag(d.base);
        if (tag == QChar::NoDecomposition) break;
        const QString parts = QChar::decomposition(d.base);
        if (parts.isEmpty() || parts[0].isSurrogate()) break;
        bool marksFollow = true;
        for (qsizetype i = 1; i < parts.size(); ++i) marksFollow = marksFollow && QChar::isMark(parts[i].unicode());
        if (tag == QChar::Canonical && !marksFollow) break;
        if (tag != QChar::Canonical && parts.size() > 1 && parts[0] == u' ') break;
        if (!d.mark && parts.size() > 1 && marksFollow) d.mark = MarkWeight(parts[1].unicode());
        d.form = d.form || tag != QChar::Canonical;
        d.base = parts[0].unicode();
    }
    return d;
}

// Katakana weigh as hiragana, small kana as large ones; the difference
// goes to the tie weights.
char32_t FoldKana(char32_t c, std::uint16_t& ties)
{
    if ((c >= 0x30a1 && c <= 0x30f6) || c == 0x30fd || c == 0x30fe) {
        c -= 0x60;
        ties |= kKatakana;
    }
    switch (c) {
    case 0x3041: case 0x3043: case 0x3045: case 0x3047: case 0x3049:
    case 0x3063: case 0x3083: case 0x3085: case 0x3087: case 0x308e:
        ties |= kSmallKana;
        return c + 1;
    case 0x3095: ties |= kSmallKana; return 0x304b; // ゕ
    case 0x3096: ties |= kSmallKana; return 0x3051; // ゖ
    default: return c;
    }
}

bool IsIdeograph(char32_t c)
{
    return (c >= 0x3400 && c <= 0x9fff) || (c >= 0xf900 && c <= 0xfaff);
}

// Kanji in the order of the Japanese code table (by reading for the common
// ones, as the system's collation orders them): rank + 1 per unit, 0 for
// the others (all of them when the table cannot be read).
std::vector<std::uint16_t> KanjiRanks()
{
    std::vector<std::uint16_t> rank(0x10000, 0);
    platform::Decoder cp932("CP932");
    std::uint16_t next = 0;
    QString decoded;
    // The lead bytes of the kanji rows: JIS levels 1 and 2, then the two
    // vendor extensions (whose repeats keep their first place).
    for (int lead = 0x88; lead <= 0xfc; ++lead) {
        if ((lead > 0x9f && lead < 0xe0) || (lead > 0xee && lead < 0xfa)) continue;
        for (int trail = 0x40; trail <= 0xfc; ++trail) {
            if (trail == 0x7f) continue;
            const char code[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            if (!cp932.Decode(QByteArrayView(code, 2), decoded) || decoded.size() != 1) continue;
            const char16_t u = decoded[0].unicode();
            if (IsIdeograph(u) && rank[u] == 0) rank[u] = ++next;
        }
    }
    return rank;
}

// Where a base character goes, as a slot in one line: symbols (ASCII in the
// table's order, the others in code order), then digits by value, then
// letters in code order with the kanji of the Japanese table at the place of
// the unified ideographs, the others after them. Slot 0 is no place: a mark.
constexpr std::uint32_t kSymbolSlots = 1;
constexpr std::uint32_t kDigitSlots = kSymbolSlots + 0x80 + 0x10000;
constexpr std::uint32_t kLetterSlots = kDigitSlots + 10 * 0x10000;
constexpr std::uint32_t kKanjiSlots = 0x4000; // more than the table holds
constexpr std::uint32_t kSlots = kLetterSlots + 0x10000 + kKanjiSlots;

std::uint32_t SlotOf(char32_t c, const std::vector<std::uint16_t>& kanji)
{
    if (c < 0x80 && !QChar::isLetterOrNumber(c)) {
        const char16_t* end = kAsciiSymbols + std::size(kAsciiSymbols) - 1;
        return kSymbolSlots + static_cast<std::uint32_t>(std::find(kAsciiSymbols, end, c) - kAsciiSymbols);
    }
    if (c >= 0x10000) return kSymbolSlots + 0x80 + 0xffff;
    if (const int digit = QChar::digitValue(c); digit >= 0 && digit < 10)
        return kDigitSlots + static_cast<std::uint32_t>(digit) * 0x10000 + c;
    if (kanji[c] != 0 && kanji[c] < kKanjiSlots) return kLetterSlots + 0x4e00 + kanji[c];
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Other_NotAssigned:
    case QChar::Other_PrivateUse:
    case QChar::Other_Surrogate:
        return kLetterSlots + (c < 0x4e00 ? c : c + kKanjiSlots);
    default:
        return kSymbolSlots + 0x80 + c;
    }
}

} // namespace

void BuildNameWeights(std::uint16_t* base, std::uint16_t* ties)
{
    const std::vector<std::uint16_t> kanji = KanjiRanks();
    std::vector<std::uint32_t> slot(0x10000, 0);
    // Per slot: taken, then its weight.
    std::vector<std::uint16_t> weight(kSlots, 0);
    for (char32_t u = 0; u < 0x10000; ++u) {
        const Decomposed d = Decompose(u);
        std::uint16_t unitTies = static_cast<std::uint16_t>(d.mark << kMarkShift) | (d.form ? kWidth : 0);
        if (QChar::isMark(d.base)) {
            if (!d.mark) unitTies |= static_cast<std::uint16_t>(MarkWeight(d.base) << kMarkShift);
        } else {
            const char32_t folded = QChar::toCaseFolded(d.base);
            if (folded != d.base) unitTies |= kUpper;
            slot[u] = SlotOf(FoldKana(folded, unitTies), kanji);
            weight[slot[u]] = 1;
        }
        ties[u] = unitTies;
    }
    std::uint16_t next = kLoneMark;
    for (std::uint16_t& taken : weight)
        if (taken) taken = ++next;
    for (char32_t u = 0; u < 0x10000; ++u) base[u] = slot[u] == 0 ? kJoins : weight[slot[u]];
}

} // namespace kelnor
