/*
 * Maps icon name pairs to lasting indices and caches the index of each extension, whole file name
 * and two-part suffix. All maps sit under one mutex. Look-ups that ask QMimeDatabase run outside
 * it and lock again to store, because IndexOf takes the same non-recursive mutex. Indices only
 * grow: names_ and generics_ are appended to and never cleared.
 */
#include "filelist/core/IconList.h"

#include <QMimeDatabase>
#include <QMimeType>

namespace kelnor {

IconList& IconList::Instance()
{
    static IconList list;
    return list;
}

int IconList::IndexOf(const QString& iconName, const QString& genericName)
{
    // The newline joins both names into one key, so a repeated pair finds its first index instead
    // of adding another.
    const QString key = iconName + QLatin1Char('\n') + genericName;
    std::lock_guard lock(mutex_);
    auto it = byKey_.constFind(key);
    if (it != byKey_.cend()) return it.value();
    const int index = static_cast<int>(names_.size());
    names_.append(iconName);
    generics_.append(genericName);
    byKey_.insert(key, index);
    return index;
}

bool IconList::NamesOf(int index, QString& iconName, QString& genericName) const
{
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= names_.size()) return false;
    iconName = names_[index];
    genericName = generics_[index];
    return true;
}

int IconList::FolderIconIndex()
{
    {
        std::lock_guard lock(mutex_);
        if (folder_ >= 0) return folder_;
    }
    // Two threads may both get here; IndexOf returns the same index for the same pair, so both
    // store an equal value.
    const int index = IndexOf(QStringLiteral("folder"), QStringLiteral("folder"));
    std::lock_guard lock(mutex_);
    folder_ = index;
    return index;
}

int IconList::ExtensionIconIndex(QStringView extension)
{
    {
        // Looked up without copying the text: once per entry of a folder.
        const QString key = QString::fromRawData(extension.data(), extension.size());
        std::lock_guard lock(mutex_);
        auto it = byExtension_.constFind(key);
        if (it != byExtension_.cend()) return it.value();
    }
    static const QMimeDatabase db;
    const QMimeType mime =
        db.mimeTypeForFile(QStringLiteral("x") + extension.toString(), QMimeDatabase::MatchExtension);
    const int index = IndexOf(mime.iconName(), mime.genericIconName());
    std::lock_guard lock(mutex_);
    byExtension_.insert(extension.toString(), index);
    return index;
}

void IconList::MakeNamePatterns()
{
    {
        std::lock_guard lock(mutex_);
        if (namePatternsMade_) return;
    }
    // Only plain patterns are taken: a literal name, or "*" and a suffix with
    // two dots and no other wildcard. Everything else is left to the
    // extension's look-up, which runs the database's full matching once.
    QHash<QString, int> whole;
    QHash<QString, int> suffix;
    const QMimeDatabase db;
    for (const QMimeType& mime : db.allMimeTypes()) {
        for (const QString& glob : mime.globPatterns()) {
            const bool wild = glob.contains(QLatin1Char('?')) || glob.contains(QLatin1Char('['));
            if (wild) continue;
            if (!glob.contains(QLatin1Char('*'))) {
                // Whole names are keyed in lower case, as NameIconIndex lowers its key the same
                // way.
                whole.insert(glob.toLower(), IndexOf(mime.iconName(), mime.genericIconName()));
            } else if (glob.startsWith(QLatin1String("*.")) && glob.count(QLatin1Char('*')) == 1
                       && glob.count(QLatin1Char('.')) == 2) {
                // mid(1) drops the "*": "*.tar.gz" is stored as ".tar.gz".
                suffix.insert(glob.mid(1).toLower(), IndexOf(mime.iconName(), mime.genericIconName()));
            }
        }
    }
    std::lock_guard lock(mutex_);
    // Another thread may have finished first; its maps are kept and these are dropped.
    if (namePatternsMade_) return;
    byWholeName_ = std::move(whole);
    byLongSuffix_ = std::move(suffix);
    namePatternsMade_ = true;
}

int IconList::NameIconIndex(QStringView stem, QStringView extension)
{
    MakeNamePatterns();
    {
        std::lock_guard lock(mutex_);
        auto it = byWholeName_.constFind(stem.toString().append(extension).toLower());
        if (it != byWholeName_.cend()) return it.value();
        const qsizetype dot = stem.lastIndexOf(QLatin1Char('.'));
        if (!extension.isEmpty() && dot > 0) {
            // Example: stem "backup.tar" and extension ".gz" find no whole name, dot is 6, and the
            // key is ".tar.gz". dot > 0 skips stems without a dot or whose only dot leads them.
            it = byLongSuffix_.constFind(stem.mid(dot).toString().append(extension).toLower());
            if (it != byLongSuffix_.cend()) return it.value();
        }
    }
    return ExtensionIconIndex(extension);
}

} // namespace kelnor
