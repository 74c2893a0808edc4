/*
 * Builds and orders the rows of a file list. AssignFindData and AssignRemote fill an entry from a
 * local or remote find record and reset its icon and header state so the background threads take
 * it up again. SetName keeps the extension's start beside the name. The nine comparators share one
 * precedence step (the ".." row, then folders) and differ only in key and direction; ComparatorFor
 * picks one by FileSortType value. The mode functions turn an FTP permission text into bits and
 * then octal digits.
 */
#include "filelist/core/FileData.h"

#include "filelist/core/NameCollation.h"
#include "foundation/FileNameRules.h"

#include <algorithm>
#include <cstring>

namespace kelnor {

namespace {

// Stops at the first NUL or at max, so a buffer filled to its end without a terminator is still
// read only within its bounds.
QString FromUnixText(const char16_t* text, size_t max)
{
    size_t n = 0;
    while (n < max && text[n]) ++n;
    return QString::fromUtf16(text, static_cast<qsizetype>(n));
}

// Steps shared by every order: ".." first, then folders before files.
// Returns 1 when a goes first, 0 when b goes first, -1 when the key decides.
inline int Precedence(const FileData* a, const FileData* b)
{
    const bool upA = a->IsUpEntry();
    const bool upB = b->IsUpEntry();
    if (upA && !upB) return 1;
    if (upB && !upA) return 0;
    const bool dirA = a->IsDirectory();
    const bool dirB = b->IsDirectory();
    if (dirA != dirB) return dirA ? 1 : 0;
    return -1;
}

// Three-way orders by one key, the name breaking ties: negative when a comes
// first ascending, 0 only for the same name (NameCollation.h).
int ByName(const FileData* a, const FileData* b)
{
    return CompareNames(a->GetName(), b->GetName());
}

// Extensions, then stems, each without regard to case; a difference in case
// alone decides last, over the whole name.
int ByExtension(const FileData* a, const FileData* b)
{
    if (const int c = CompareNamesIgnoringCase(a->Extension(), b->Extension())) return c;
    if (const int c = CompareNamesIgnoringCase(a->Stem(), b->Stem())) return c;
    return ByName(a, b);
}

int BySize(const FileData* a, const FileData* b)
{
    if (a->size != b->size) return a->size < b->size ? -1 : 1;
    return ByName(a, b);
}

int ByDate(const FileData* a, const FileData* b)
{
    if (a->lastWrite != b->lastWrite) return a->lastWrite < b->lastWrite ? -1 : 1;
    return ByName(a, b);
}

// The ".." row and the folders keep their place ahead of the key.
template <int (*Key)(const FileData*, const FileData*), bool Descending>
bool Ordered(const FileData* a, const FileData* b)
{
    const int p = Precedence(a, b);
    // p is 1 when a goes first and 0 when b goes first, and Descending never touches it, so ".."
    // and the folders lead in both directions.
    if (p >= 0) return p;
    const int c = Key(a, b);
    // Only the key's sign is flipped, and a tie (0, the same name) is false both ways, so each
    // order stays a strict weak ordering.
    return Descending ? c > 0 : c < 0;
}

} // namespace

void FileData::AssignFindData(const WIN32_FIND_DATAW& fd)
{
    attributes = fd.Attributes;
    lastWrite = fd.LastWriteTime;
    size = fd.Size;
    SetName(fd.Name);
    // Drops the rare texts, including any shared with another entry; with iconIndex -1 and
    // metaDone false, the icon and header threads' NeedsWork tests report the entry again.
    texts_.reset();
    iconIndex = -1;
    iconStyle = 0;
    selected = false;
    metaDone = false;
}

void FileData::AssignRemote(const UNIX_FIND_DATA& fd)
{
    // Only a mode text starting with 'd' makes a folder; anything else, a link ('l') included, is
    // listed as a plain file.
    attributes = fd.mode[0] == u'd' ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    lastWrite = fd.time;
    size = fd.size;
    SetName(FromUnixText(fd.name, std::size(fd.name)));
    // Reset before SetRemoteTexts, so an all-empty set leaves no block and new texts go into a
    // fresh block rather than one shared through ShareTexts.
    texts_.reset();
    SetRemoteTexts(FromUnixText(fd.mode, std::size(fd.mode)), FromUnixText(fd.owner, std::size(fd.owner)),
                   FromUnixText(fd.group, std::size(fd.group)));
    iconIndex = -1;
    iconStyle = 0;
    selected = false;
    metaDone = false;
}

bool FileData::LoadFromPath(const QString& path, FileData& entry)
{
    platform::FindData fd;
    if (!platform::GetFindData(path, fd)) return false;
    entry.AssignFindData(fd);
    return true;
}

void FileData::SetName(const QString& name)
{
    name_ = name;
    // ".." gets its full size as the extension's start: an empty extension and the whole name as
    // stem, so it is never split at its dots.
    extStart_ = static_cast<std::uint32_t>(name == QLatin1String("..") ? name.size() : FileNameExtStart(name));
}

void FileData::SetRemoteTexts(const QString& mode, const QString& owner, const QString& group)
{
    if (!texts_ && mode.isEmpty() && owner.isEmpty() && group.isEmpty()) return;
    if (!texts_) texts_ = new FileDataTexts;
    // Writing through the non-const pointer detaches a block shared with other entries, so they
    // keep their own texts.
    texts_->mode = mode;
    texts_->owner = owner;
    texts_->group = group;
}

void FileData::SetPeTexts(const QString& machine, const QString& characteristics)
{
    if (!texts_ && machine.isEmpty() && characteristics.isEmpty()) return;
    if (!texts_) texts_ = new FileDataTexts;
    texts_->peMachine = machine;
    texts_->peCharacteristics = characteristics;
}

const QString& FileData::NoText()
{
    static const QString empty;
    return empty;
}

bool CompareNoSort(const FileData* a, const FileData* b)
{
    const int p = Precedence(a, b);
    if (p >= 0) return p;
    // Rows of the same rank keep the order of their addresses, which is their order in the one
    // entries array the display order points into.
    return a < b;
}

bool CompareNameSmall(const FileData* a, const FileData* b)
{
    return Ordered<ByName, false>(a, b);
}

bool CompareNameBig(const FileData* a, const FileData* b)
{
    return Ordered<ByName, true>(a, b);
}

bool CompareExtSmall(const FileData* a, const FileData* b)
{
    return Ordered<ByExtension, false>(a, b);
}

bool CompareExtBig(const FileData* a, const FileData* b)
{
    return Ordered<ByExtension, true>(a, b);
}

bool CompareSizeSmall(const FileData* a, const FileData* b)
{
    return Ordered<BySize, false>(a, b);
}

bool CompareSizeBig(const FileData* a, const FileData* b)
{
    return Ordered<BySize, true>(a, b);
}

bool CompareDateSmall(const FileData* a, const FileData* b)
{
    return Ordered<ByDate, false>(a, b);
}

bool CompareDateBig(const FileData* a, const FileData* b)
{
    return Ordered<ByDate, true>(a, b);
}

FileCompare ComparatorFor(int sortType)
{
    // The table follows FileSortType, fstNone at 0 to fstDateBig at 8, so a sort type indexes it
    // directly.
    static constexpr FileCompare table[] = {
        CompareNoSort,    CompareNameSmall, CompareNameBig,   CompareExtSmall, CompareExtBig,
        CompareSizeSmall, CompareSizeBig,   CompareDateSmall, CompareDateBig,
    };
    if (sortType < 0 || sortType >= static_cast<int>(std::size(table))) return nullptr;
    return table[sortType];
}

bool ModeStringToBits(const QString& mode, unsigned& bits)
{
    if (mode.size() < 10 || mode[0] == u'l') return false;
    // Per place: the letter that sets the bit, and for the execute places
    // the special bit with its letters with and without execute.
    struct Place {
        char letter;
        unsigned bit;
        unsigned special;
        const char* withExec;
        const char* withoutExec;
    };
    static constexpr Place places[9] = {
        {'r', 0400, 0, "", ""},        {'w', 0200, 0, "", ""}, {'x', 0100, 04000, "s", "S"},
        {'r', 0040, 0, "", ""},        {'w', 0020, 0, "", ""}, {'x', 0010, 02000, "s", "SlL"},
        {'r', 0004, 0, "", ""},        {'w', 0002, 0, "", ""}, {'x', 0001, 01000, "t", "T"},
    };
    unsigned out = 0;
    // Example: "drwsr-xr-x" gives 0400, 0200 and 0100|04000 for "rws", then 0040, 0010, 0004 and
    // 0001: 04755 in all.
    for (int i = 0; i < 9; ++i) {
        const Place& p = places[i];
        const QChar c = mode[i + 1];
        if (c == u'-') continue;
        if (c.unicode() > 0x7f) return false;
        const char a = static_cast<char>(c.unicode());
        if (a == p.letter) {
            out |= p.bit;
        } else if (p.special && a && std::strchr(p.withExec, a)) {
            out |= p.bit | p.special;
        } else if (p.special && a && std::strchr(p.withoutExec, a)) {
            out |= p.special;
        } else {
            return false;
        }
    }
    bits = out;
    return true;
}

QString ModeBitsToOctal(unsigned bits)
{
    QString out;
    // Each shift takes one three-bit group, highest first; bits above 07777 are dropped. Example:
    // 04755 gives "4755".
    for (int shift : {9, 6, 3, 0}) out += QChar(u'0' + ((bits >> shift) & 7));
    return out;
}

QString ModeStringToOctal(const FileData& entry)
{
    unsigned bits = 0;
    if (!ModeStringToBits(entry.Mode(), bits)) return QStringLiteral("0000");
    return ModeBitsToOctal(bits);
}

} // namespace kelnor
