#pragma once
// The process-wide icon list that stands in for the system small-icon image
// list: an entry's icon index names an icon (by its freedesktop icon name),
// looked up with QMimeDatabase, which may run on any thread. Pixmaps are made
// only on the GUI thread, from these names (FileListIconCache.h).
#include <QHash>
#include <QString>
#include <QStringList>
#include <mutex>

namespace kelnor {

class IconList {
public:
    static IconList& Instance();

    // Index of an icon name pair (specific, generic fallback); added when new.
    int IndexOf(const QString& iconName, const QString& genericName);
    // Both names of an index; false for an index not in the list.
    bool NamesOf(int index, QString& iconName, QString& genericName) const;
    int Count() const;

    // The folder icon: what "." shows.
    int FolderIconIndex();
    // The generic icon of an extension (with its "."), the file itself untouched
    // ("" gives the icon of a file without extension). Cached per extension.
    int ExtensionIconIndex(const QString& extension);
    // The icon of one file, read from the file itself (content sniffing where
    // the name does not tell); overlay gets 1 for a symbolic link, else -1.
    // Returns -1 when the file cannot be looked at.
    int FileIconIndex(const QString& path, int* overlay);

    // Overlay numbers (the draw style's bits 8 and up).
    static constexpr int kOverlayLink = 1;

private:
    IconList() = default;
    mutable std::mutex mutex_;
    QStringList names_;
    QStringList generics_;
    QHash<QString, int> byKey_;
    QHash<QString, int> byExtension_;
    int folder_ = -1;
};

} // namespace kelnor
