// SortDisplayOrder (FileData.h): the display order is sorted on keys made
// once per entry, the base weights of the name (or of extension and stem,
// NameCollation.h) and the number an order compares first. Where the keys
// are equal the names decide as the comparators compare them. The same order
// as the comparators give, at a fraction of the cost for large folders,
// where every comparison would weigh both names again.
#include "filelist/core/FileData.h"
#include "filelist/core/NameCollation.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelnor {

namespace {

struct Keyed {
    FileData* entry;
    std::uint64_t number; // size or last write; 0 where the order has none
    std::uint32_t first;  // weights compared first: offset and length
    std::uint32_t firstSize;
    std::uint32_t second; // then this one (the stem of the extension order)
    std::uint32_t secondSize;
    std::uint8_t rank;    // ".." 0, folders 1, files 2
};

// Sorts order by one of the eight keyed sort types; false, order untouched,
// for any other.
bool SortByKeys(std::vector<FileData*>& order, int sortType)
{
    enum class Key { Name, Ext, Size, Date };
    Key key = Key::Name;
    bool descending = false;
    switch (sortType) {
    case fstNameSmall: break;
    case fstNameBig: descending = true; break;
    case fstExtSmall: key = Key::Ext; break;
    case fstExtBig: key = Key::Ext; descending = true; break;
    case fstSizeSmall: key = Key::Size; break;
    case fstSizeBig: key = Key::Size; descending = true; break;
    case fstDateSmall: key = Key::Date; break;
    case fstDateBig: key = Key::Date; descending = true; break;
    default: return false;
    }
    size_t chars = 0;
    for (const FileData* e : order) {
        chars += static_cast<size_t>(e->GetName().size());
        // The extension's run holds its marks and forms too.
        if (key == Key::Ext) chars += static_cast<size_t>(e->Extension().size()) * 2 + 1;
    }
    std::u16string weights;
    weights.reserve(chars);
    std::vector<Keyed> keyed;
    keyed.reserve(order.size());
    for (FileData* e : order) {
        Keyed k{e, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(e->IsUpEntry() ? 0 : e->IsDirectory() ? 1 : 2)};
        if (key == Key::Size) k.number = e->size;
        if (key == Key::Date) k.number = e->lastWrite;
        k.first = static_cast<std::uint32_t>(weights.size());
        if (key == Key::Ext)
            AppendNameWeightsIgnoringCase(weights, e->Extension());
        else
            AppendNameWeights(weights, e->GetName());
        k.firstSize = static_cast<std::uint32_t>(weights.size() - k.first);
        if (key == Key::Ext) {
            k.second = static_cast<std::uint32_t>(weights.size());
            AppendNameWeights(weights, e->Stem());
            k.secondSize = static_cast<std::uint32_t>(weights.size() - k.second);
        }
        keyed.push_back(k);
    }
    const std::u16string_view text(weights);
    // Where the runs are equal, names that differ in case, or in what the
    // runs of a stem leave out, decide as the comparators decide them.
    auto tie = [key](const Keyed& a, const Keyed& b) {
        if (key == Key::Ext)
            if (const int c = CompareNamesIgnoringCase(a.entry->Stem(), b.entry->Stem())) return c;
        return CompareNames(a.entry->GetName(), b.entry->GetName());
    };
    auto compareKeys = [&](const Keyed& a, const Keyed& b) {
        if (a.number != b.number) return a.number < b.number ? -1 : 1;
        int c = text.substr(a.first, a.firstSize).compare(text.substr(b.first, b.firstSize));
        if (c == 0) c = text.substr(a.second, a.secondSize).compare(text.substr(b.second, b.secondSize));
        return c != 0 ? c : tie(a, b);
    };
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        const int c = compareKeys(a, b);
        return descending ? c > 0 : c < 0;
    });
    for (size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].entry;
    return true;
}

} // namespace

void SortDisplayOrder(std::vector<FileData*>& order, int sortType)
{
    if (SortByKeys(order, sortType)) return;
    if (FileCompare cmp = ComparatorFor(sortType)) std::sort(order.begin(), order.end(), cmp);
}

} // namespace kelnor
