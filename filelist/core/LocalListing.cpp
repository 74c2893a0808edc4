#include "filelist/core/LocalListing.h"

#include "filelist/core/FormatFileSize.h"
#include "filelist/core/IconList.h"
#include "filelist/core/ListPaths.h"
#include "platform/Exception.h"
#include "platform/MountPoints.h"

#include <QRegularExpression>
#include <QStorageInfo>
#include <cerrno>
#include <cstring>
#include <memory>

namespace kelnor {

namespace {

// The system's message for an error code, then " (0x%08X)\n".
QString SysText(int err)
{
    char buf[256];
    const char* text = strerror_r(err, buf, sizeof buf);
    return QString::fromLocal8Bit(text) + QString::asprintf(" (0x%08X)\n", static_cast<unsigned>(err));
}

// A find pattern knows "*" (any run) and "?" (one character) only: every
// other character, "[" and "\" included, is itself, so a typed name such as
// "file[1].txt" finds that file and never a class of names.
QRegularExpression FindPattern(const QString& mask)
{
    QString pattern, literal;
    for (const QChar c : mask) {
        if (c != u'*' && c != u'?') {
            literal += c;
            continue;
        }
        // A run escaped whole keeps a surrogate pair together.
        pattern += QRegularExpression::escape(literal) + (c == u'*' ? QLatin1String(".*") : QLatin1String("."));
        literal.clear();
    }
    pattern += QRegularExpression::escape(literal);
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

} // namespace

struct LocalListing::Folder {
    platform::DirectoryReader reader;
    QRegularExpression mask; // invalid: every name
    bool root = false;

    bool Accepts(const platform::FindData& fd) const
    {
        if (root && fd.Name == QLatin1String("..")) return false; // the root lists no ".."
        return !mask.isValid() || mask.pattern().isEmpty() || mask.match(fd.Name).hasMatch();
    }
};

LocalListing::LocalListing() = default;

LocalListing::~LocalListing() { Release(); }

bool LocalListing::ReadNext(WIN32_FIND_DATAW& record, int& err)
{
    for (;;) {
        if (!folder_->reader.Next(record)) {
            err = errno;
            return false;
        }
        if (folder_->Accepts(record)) {
            err = 0;
            return true;
        }
    }
}

void LocalListing::Open(const QString& path, ListingPlace& place)
{
    Release();
    int err = ENOENT;
    if (!path.isEmpty()) {
        QString folder = ExtractFileDir(path);
        if (folder.isEmpty()) folder = QStringLiteral(".");
        const QString mask = ExtractFileName(path);
        folder_ = std::make_unique<Folder>();
        folder_->root = folder == QLatin1String("/");
        if (!mask.isEmpty() && mask != QLatin1String("*") && mask != QLatin1String("*.*")) {
            folder_->mask = FindPattern(mask);
        }
        folder_->reader.SetParallelLookups(true);
        if (!folder_->reader.Open(folder, true)) {
            err = errno;
            folder_.reset();
        } else if (!ReadNext(record_, err)) {
            if (err == 0) err = ENOENT; // nothing matched
            folder_.reset();
        }
    }
    pending_ = folder_ != nullptr;
    // A folder where nothing matches the pattern is listed empty.
    if (!folder_ && !(err == ENOENT && platform::IsFolder(ExtractFileDir(path))))
        throw Exception(CannotListLines(path, {SysText(err)}));
    place = ListingPlace();
    place.path = place.innerPath = path;
    place.folder = place.innerFolder = ExtractFileDir(path);
}

bool LocalListing::Next(FileData& entry)
{
    for (;;) {
        if (!folder_) return false;
        if (!pending_) {
            int err = 0;
            if (!ReadNext(record_, err)) {
                // A read error is no end of the folder: what was read is not all of it.
                if (err != 0) throw Exception(SysText(err));
                return false;
            }
        }
        pending_ = false;
        entry = FileData(record_);
        if (entry.IsDirectory() && entry.GetName() == QLatin1String(".")) continue;
        if (entry.IsUpEntry()) entry.iconIndex = IconList::Instance().FolderIconIndex();
        return true;
    }
}

void LocalListing::Close() noexcept { Release(); }

QString LocalListing::PathInRoot(const ListingPlace&, const QString& path) const { return LocalFolderPath(path); }

QString LocalListing::RelativePath(const ListingPlace& place, const QString& relative) const
{
    return LocalFolderPath(IncludeTrailingPathDelimiter(place.innerFolder) + relative);
}

// One file-system root on this platform.
QString LocalListing::RootPath(const ListingPlace&) const { return LocalFolderPath(QStringLiteral("/")); }

QString LocalListing::StatusText(const ListingPlace& place) const
{
    QString text = QStringLiteral("Disk:");
    const QStorageInfo storage(place.folder);
    if (storage.isValid() && storage.isReady()) {
        text += QStringLiteral(" [") + storage.rootPath() + QStringLiteral("](") +
                QString::fromUtf8(storage.fileSystemType()) + QLatin1Char(')');
        text += DiskSpaceText(quint64(storage.bytesTotal()), quint64(storage.bytesFree()));
        return text;
    }
    // Qt names paths in UTF-8 and so cannot look at a folder whose name is
    // not; its bytes can, and the mount point gives the type.
    platform::FileSystemSpace space;
    if (platform::FileSystemOf(place.folder, space)) {
        text += QStringLiteral(" [") + space.mountPoint + QStringLiteral("](") +
                QString::fromUtf8(QStorageInfo(space.mountPoint).fileSystemType()) + QLatin1Char(')');
        text += DiskSpaceText(space.total, space.free);
    }
    return text;
}

QString DiskSpaceText(quint64 total, quint64 free)
{
    const quint64 used = total >= free ? total - free : 0;
    QString text = QStringLiteral("   ") + FormatFileSize(used) + QStringLiteral("B/") + FormatFileSize(total) +
                   QStringLiteral("B Used   ") + FormatFileSize(free) + QStringLiteral("B");
    if (total != 0)
        text += QStringLiteral("(%1%) Free").arg(free * 100 / total);
    else
        text += QStringLiteral(" Free");
    return text;
}

void LocalListing::Release() noexcept
{
    folder_.reset();
    pending_ = false;
}

} // namespace kelnor
