/*
 * Compares names element by element over the generated weight table, in passes: base weights, then
 * mark weights, then form bits, then upper case, then raw code units. The append functions write
 * the same weights into one string per name, so a plain comparison of two runs repeats the first
 * passes without the table.
 */
#include "filelist/core/NameCollation.h"

#include "filelist/core/NameWeights.h"

#include <QChar>

#include <cstdint>
#include <string>

namespace kelnor {

namespace {

struct Weights {
    const std::uint16_t* base;
    const std::uint16_t* ties;
};

const Weights& Table()
{
    static constexpr Weights table{kNameBaseWeights, kNameTieWeights};
    return table;
}

// One element: a character and the marks that join it.
struct Element {
    std::uint16_t base;
    std::uint16_t ties;
};

// Splits a text into elements: each unit whose base weight is not kJoins starts one, and the
// joining units after it go into its tie weights.
class Elements {
public:
    Elements(const Weights& w, QStringView text) : w_(w), text_(text) {}
    bool Next(Element& e)
    {
        if (at_ >= text_.size()) return false;
        const char16_t u = text_[at_++].unicode();
        // A mark at the start has nothing to join, so it stands alone weighing kLoneMark, as
        // AppendNameWeights also writes it.
        e.base = w_.base[u] == kJoins ? kLoneMark : w_.base[u];
        e.ties = w_.ties[u];
        while (at_ < text_.size() && w_.base[text_[at_].unicode()] == kJoins) {
            const std::uint16_t t = w_.ties[text_[at_++].unicode()];
            // Only the first mark's weight is kept, while every mark's form bits still add up: for
            // e followed by a combining acute, the element has e's base weight and the acute's
            // weight in the high byte.
            if (!(e.ties >> kMarkShift)) e.ties |= t & 0xff00;
            e.ties |= t & kForms;
        }
        return true;
    }

private:
    const Weights& w_;
    QStringView text_;
    qsizetype at_ = 0;
};

// Compares the elements of a and b on what key gives of each.
template <typename Key>
int CompareOn(const Weights& w, QStringView a, QStringView b, Key key)
{
    Elements ea(w, a), eb(w, b);
    Element x{}, y{};
    for (;;) {
        const bool hasA = ea.Next(x);
        const bool hasB = eb.Next(y);
        // A text that runs out first goes first: "ab" before "abc".
        if (!hasA || !hasB) return hasA ? 1 : hasB ? -1 : 0;
        const int kx = key(x), ky = key(y);
        if (kx != ky) return kx < ky ? -1 : 1;
    }
}

int CompareBases(const Weights& w, QStringView a, QStringView b)
{
    return CompareOn(w, a, b, [](const Element& e) { return int(e.base); });
}

int CompareIgnoringCase(const Weights& w, QStringView a, QStringView b)
{
    if (a == b) return 0;
    if (const int c = CompareBases(w, a, b)) return c;
    if (const int c = CompareOn(w, a, b, [](const Element& e) { return e.ties >> kMarkShift; })) return c;
    return CompareOn(w, a, b, [](const Element& e) { return e.ties & kForms; });
}

} // namespace

int CompareNames(QStringView a, QStringView b)
{
    const Weights& w = Table();
    if (const int c = CompareIgnoringCase(w, a, b)) return c;
    if (const int c = CompareOn(w, a, b, [](const Element& e) { return e.ties & kUpper; })) return c;
    // Raw code units last, so that 0 means identical texts even where the table gives equal
    // weights.
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int CompareNamesIgnoringCase(QStringView a, QStringView b)
{
    return CompareIgnoringCase(Table(), a, b);
}

void AppendNameWeights(std::u16string& out, QStringView text)
{
    const Weights& w = Table();
    // One unit per element, as Elements counts them: joining marks add nothing, except a leading
    // one.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const std::uint16_t base = w.base[text[i].unicode()];
        if (base != kJoins)
            out.push_back(base);
        else if (i == 0)
            out.push_back(kLoneMark);
    }
}

void AppendNameWeightsIgnoringCase(std::u16string& out, QStringView text)
{
    const Weights& w = Table();
    AppendNameWeights(out, text);
    bool plain = true;
    // kUpper is masked out: case alone adds no tail, since CompareNamesIgnoringCase never looks at
    // it.
    for (const QChar c : text) plain = plain && !(w.ties[c.unicode()] & ~kUpper);
    if (plain) return; // no marks, no forms
    // Below every weight: a run that ends here goes first.
    const size_t end = out.size();
    out.push_back(0);
    Elements marks(w, text);
    // One unit per element, so the marks of two texts line up as in the second pass.
    for (Element e{}; marks.Next(e);) out.push_back(e.ties >> kMarkShift);
    // All the marks weigh more than any form.
    Elements forms(w, text);
    for (Element e{}; forms.Next(e);) out.push_back(e.ties & kForms);
    // Trailing zeros decide nothing between runs of as many elements: most
    // texts end with their base weights.
    while (out.size() > end && out.back() == 0) out.pop_back();
}

} // namespace kelnor
