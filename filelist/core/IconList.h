#pragma once
// The process-wide icon list that stands in for the system small-icon image
// list: an entry's icon index names an icon (by its freedesktop icon name),
// looked up with QMimeDatabase, which may run on any thread. Icons are decided
// by name alone: no file is opened or looked at to draw its row. Pixmaps are
// made only on the GUI thread, from these names (FileListIconCache.h).
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <mutex>

namespace kelnor {

class IconList {
public:
    static IconList& Instance();

    // Index of an icon name pair (specific, generic fallback); added when new.
    int IndexOf(const QString& iconName, const QString& genericName);
    // Both names of an index; false for an index not in the list.
    bool NamesOf(int index, QString& iconName, QString& genericName) const;

    // The folder icon: what "." shows.
    int FolderIconIndex();
    // The generic icon of an extension (with its "."), the file itself untouched
    // ("" gives the icon of a file without extension). Cached per extension.
    int ExtensionIconIndex(QStringView extension);
    // The icon of a file name split as FileData splits it: a whole-name
    // pattern ("Makefile") or a two-part suffix (".tar.gz") where the type
    // database has one, else the extension's icon. Never touches the file.
    int NameIconIndex(QStringView stem, QStringView extension);

    // Overlay numbers (the draw style's bits 8 and up).
    static constexpr int kOverlayLink = 1;

private:
    IconList() = default;
    mutable std::mutex mutex_;
    QStringList names_;
    QStringList generics_;
    QHash<QString, int> byKey_;
    QHash<QString, int> byExtension_;
    // Lower-case whole names and two-part suffixes of the type database's
    // plain patterns, made on first use.
    QHash<QString, int> byWholeName_;
    QHash<QString, int> byLongSuffix_;
    bool namePatternsMade_ = false;
    void MakeNamePatterns();
    int folder_ = -1;
};

} // namespace kelnor
