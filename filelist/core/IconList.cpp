#include "filelist/core/IconList.h"

#include "platform/FindFile.h"
#include "platform/NativeName.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <sys/stat.h>

namespace kelnor {

IconList& IconList::Instance()
{
    static IconList list;
    return list;
}

int IconList::IndexOf(const QString& iconName, const QString& genericName)
{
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

int IconList::Count() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(names_.size());
}

int IconList::FolderIconIndex()
{
    {
        std::lock_guard lock(mutex_);
        if (folder_ >= 0) return folder_;
    }
    const int index = IndexOf(QStringLiteral("folder"), QStringLiteral("folder"));
    std::lock_guard lock(mutex_);
    folder_ = index;
    return index;
}

int IconList::ExtensionIconIndex(const QString& extension)
{
    {
        std::lock_guard lock(mutex_);
        auto it = byExtension_.constFind(extension);
        if (it != byExtension_.cend()) return it.value();
    }
    static const QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForFile(QStringLiteral("x") + extension, QMimeDatabase::MatchExtension);
    const int index = IndexOf(mime.iconName(), mime.genericIconName());
    std::lock_guard lock(mutex_);
    byExtension_.insert(extension, index);
    return index;
}

int IconList::FileIconIndex(const QString& path, int* overlay)
{
    if (overlay) *overlay = -1;
    platform::FindData fd;
    if (!platform::GetFindData(path, fd)) return -1;
    if (overlay && fd.IsSymLink()) *overlay = kOverlayLink;
    if (fd.IsDirectory()) return FolderIconIndex();
    // Only regular files are read (a link by what it points at): opening a
    // pipe would hang the thread, and with it the next job hand-over.
    bool regular = S_ISREG(fd.Mode);
    if (fd.IsSymLink()) {
        struct stat target {};
        regular = ::stat(platform::ToNativeName(path).c_str(), &target) == 0 && S_ISREG(target.st_mode);
    }
    static const QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForFile(path, regular ? QMimeDatabase::MatchDefault : QMimeDatabase::MatchExtension);
    return IndexOf(mime.iconName(), mime.genericIconName());
}

} // namespace kelnor
