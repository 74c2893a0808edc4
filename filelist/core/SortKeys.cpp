// SortDisplayOrder (FileData.h): the display order is sorted on keys made
// once per entry, the folded name (or extension and stem) and the number an
// order compares first. The same order as the comparators give, at a fraction
// of the cost for large folders, where every comparison would fold both
// names again.
#include "filelist/core/FileData.h"
#include "filelist/core/NameFold.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelnor {

namespace {

struct Keyed {
    FileData* entry;
    std::uint64_t number; // size or last write; 0 where the order has none
    std::uint32_t first;  // folded text compared first: offset and length
    std::uint32_t firstSize;
    std::uint32_t second; // then this one (the stem of the extension order)
    std::uint32_t secondSize;
    std::uint8_t rank;    // ".." 0, folders 1, files 2
};

void AppendFolded(std::u16string& out, QStringView text)
{
    for (const QChar c : text) out.push_back(FoldNameChar(c));
}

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
    for (const FileData* e : order) chars += static_cast<size_t>(e->GetName().size());
    std::u16string folded;
    folded.reserve(chars);
    std::vector<Keyed> keyed;
    keyed.reserve(order.size());
    for (FileData* e : order) {
        Keyed k{e, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(e->IsUpEntry() ? 0 : e->IsDirectory() ? 1 : 2)};
        if (key == Key::Size) k.number = e->size;
        if (key == Key::Date) k.number = e->lastWrite;
        k.first = static_cast<std::uint32_t>(folded.size());
        AppendFolded(folded, key == Key::Ext ? e->Extension() : QStringView(e->GetName()));
        k.firstSize = static_cast<std::uint32_t>(folded.size() - k.first);
        if (key == Key::Ext) {
            k.second = static_cast<std::uint32_t>(folded.size());
            AppendFolded(folded, e->Stem());
            k.secondSize = static_cast<std::uint32_t>(folded.size() - k.second);
        }
        keyed.push_back(k);
    }
    const std::u16string_view text(folded);
    auto compareKeys = [&](const Keyed& a, const Keyed& b) {
        if (a.number != b.number) return a.number < b.number ? -1 : 1;
        int c = text.substr(a.first, a.firstSize).compare(text.substr(b.first, b.firstSize));
        if (c == 0) c = text.substr(a.second, a.secondSize).compare(text.substr(b.second, b.secondSize));
        return c;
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
