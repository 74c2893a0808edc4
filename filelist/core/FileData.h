#pragma once
// One row of a file list, whatever the location (local folder, archive, FTP
// folder), and the nine orders rows are shown in.
#include "platform/FindFile.h"

#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace kelnor {

// The find record of local and archive listings. On this platform the local
// find data carries everything the Win32 record did (name, attributes, size,
// times) plus mode and owner, which the list ignores for local entries.
using WIN32_FIND_DATAW = platform::FindData;
using FILETIME64 = ::FILETIME64;

inline constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = platform::FILE_ATTRIBUTE_READONLY;
inline constexpr std::uint32_t FILE_ATTRIBUTE_HIDDEN = platform::FILE_ATTRIBUTE_HIDDEN;
inline constexpr std::uint32_t FILE_ATTRIBUTE_SYSTEM = platform::FILE_ATTRIBUTE_SYSTEM;
inline constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = platform::FILE_ATTRIBUTE_DIRECTORY;
inline constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = platform::FILE_ATTRIBUTE_NORMAL;

// One entry of a remote (FTP) listing, filled by the remote listing handler.
struct UNIX_FIND_DATA {
    char16_t mode[16];
    char16_t owner[32767];
    char16_t group[32767];
    char16_t name[32767];
    std::uint64_t size;
    FILETIME64 time;
};

// Copies text into one of the record's fixed buffers, cut to fit.
template <size_t N>
void SetUnixFindText(char16_t (&field)[N], const QString& text)
{
    const size_t n = std::min<size_t>(static_cast<size_t>(text.size()), N - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), n, field);
    field[n] = 0;
}

enum FileSortType {
    fstNone,
    fstNameSmall,
    fstNameBig,
    fstExtSmall,
    fstExtBig,
    fstSizeSmall,
    fstSizeBig,
    fstDateSmall,
    fstDateBig,
};

// Texts few entries have: an FTP entry's permissions and owners, an
// executable's header fields. Kept apart so that a plain entry pays one
// pointer for them.
struct FileDataTexts : QSharedData {
    QString mode; // FTP permission text
    QString owner;
    QString group;
    QString peMachine;
    QString peCharacteristics;
};

// Kept small: a pane may hold a million of them. The name is one text with
// the extension's start beside it; the rare texts are shared and made when
// first set.
class FileData {
public:
    FileData() = default;
    explicit FileData(const WIN32_FIND_DATAW& fd) { AssignFindData(fd); }

    void AssignFindData(const WIN32_FIND_DATAW& fd);
    void AssignRemote(const UNIX_FIND_DATA& fd);
    // Looks one path up (hidden entries included). False when it does not
    // exist; entry is then left as it was.
    static bool LoadFromPath(const QString& path, FileData& entry);

    // Splits the name into stem and extension as SplitFileNameExt does (".."
    // stays whole; ".bashrc" has no extension).
    void SetName(const QString& name);
    const QString& GetName() const { return name_; }
    QStringView Stem() const { return QStringView(name_).left(extStart_); }
    QStringView Extension() const { return QStringView(name_).mid(extStart_); } // with its leading "."
    bool IsDirectory() const { return attributes & FILE_ATTRIBUTE_DIRECTORY; }
    bool SizeKnown() const { return size != UnknownFileSize; }
    // The size the selection's totals count: an unknown one as nothing.
    std::uint64_t CountedSize() const { return SizeKnown() ? size : 0; }
    bool IsHidden() const { return attributes & FILE_ATTRIBUTE_HIDDEN; }
    // A ".." folder: never selected, always first.
    bool IsUpEntry() const { return IsDirectory() && name_ == QLatin1String(".."); }

    const QString& Mode() const { return texts_ ? texts_->mode : NoText(); }
    const QString& Owner() const { return texts_ ? texts_->owner : NoText(); }
    const QString& Group() const { return texts_ ? texts_->group : NoText(); }
    void SetRemoteTexts(const QString& mode, const QString& owner, const QString& group);
    // The rare texts of other, shared: entries of a long listing mostly
    // have the same ones.
    void ShareTexts(const FileData& other) { texts_ = other.texts_; }
    const QString& PeMachine() const { return texts_ ? texts_->peMachine : NoText(); }
    const QString& PeCharacteristics() const { return texts_ ? texts_->peCharacteristics : NoText(); }
    void SetPeTexts(const QString& machine, const QString& characteristics);

    std::uint64_t size = 0; // UnknownFileSize: the listing gave none (shown blank)
    FILETIME64 lastWrite = 0;
    std::uint32_t attributes = 0;
    int iconIndex = -1;          // index into the shared icon list; -1 not fetched yet
    std::uint32_t iconStyle = 0; // kIconBlend50 | overlay << 8
    bool selected = false;
    bool metaDone = false;

private:
    static const QString& NoText();

    QString name_;
    QSharedDataPointer<FileDataTexts> texts_; // null: every rare text empty
    std::uint32_t extStart_ = 0;              // the extension's start in name_ (its size: none)
};

// Draw style bits stored with an icon index.
inline constexpr std::uint32_t kIconBlend50 = 4;
inline constexpr std::uint32_t IndexToOverlayMask(int overlay) { return static_cast<std::uint32_t>(overlay) << 8; }

using FileCompare = bool (*)(const FileData* a, const FileData* b);

bool CompareNoSort(const FileData* a, const FileData* b);
bool CompareNameSmall(const FileData* a, const FileData* b);
bool CompareNameBig(const FileData* a, const FileData* b);
bool CompareExtSmall(const FileData* a, const FileData* b);
bool CompareExtBig(const FileData* a, const FileData* b);
bool CompareSizeSmall(const FileData* a, const FileData* b);
bool CompareSizeBig(const FileData* a, const FileData* b);
bool CompareDateSmall(const FileData* a, const FileData* b);
bool CompareDateBig(const FileData* a, const FileData* b);

// The comparator of a sort type; null for a value outside the nine.
FileCompare ComparatorFor(int sortType);
// Sorts a display order (pointers into one entries array, so that CompareNoSort
// can rely on addresses) by the sort type; a value outside the nine sorts nothing.
void SortDisplayOrder(std::vector<FileData*>& order, int sortType);

// Permission bits of an FTP entry's mode text ("drwxr-xr-x"): characters
// 2 to 10 are owner, group and others read, write, execute. "s" and "S" in
// the owner's or the group's execute place are set-user-ID and set-group-ID
// with and without execute, "t" and "T" in the others' place the sticky bit
// ("l" and "L" in the group's place, as some servers list mandatory locking,
// are set-group-ID without execute). Answers the twelve bits (07777); false
// when the text holds no permission letters in those places (a listing
// without Unix modes) or the entry is a symbolic link, whose own bits say
// nothing about its target's.
bool ModeStringToBits(const QString& mode, unsigned& bits);
// Four octal digits of the twelve bits: special bits, owner, group, others.
QString ModeBitsToOctal(unsigned bits);
// Four octal digits for an FTP entry's permission text ("drwsr-xr-x" gives
// 4755); "0000" when the text holds no permissions.
QString ModeStringToOctal(const FileData& entry);

} // namespace kelnor
