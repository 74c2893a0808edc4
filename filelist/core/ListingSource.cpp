#include "filelist/core/ListingSource.h"

#include "filelist/core/ListPaths.h"
#include "foundation/PathUtil.h"
#include "platform/FindFile.h"

#include <cerrno>

namespace kelnor {

const ListingTraits& StandardListingTraits(int kind)
{
    static const ListingTraits local{};
    static const ListingTraits archive{pkArchive, ListingColors::Virtual, false, false, false, true, false};
    static const ListingTraits remote{pkRemote, ListingColors::Remote, false, true, false, true, true};
    return kind == pkArchive ? archive : kind == pkRemote ? remote : local;
}

QString LocalFolderPath(const QString& folder)
{
    return ExpandFileName(IncludeTrailingPathDelimiter(folder) + QLatin1Char('*'));
}

QString ListingSource::FolderTitle(const ListingPlace& place) const
{
    const QString name = ExtractFileName(place.folder);
    return name.isEmpty() ? place.folder : name;
}

QString ListingSource::FileFolder(const QString& file, QString& name) const
{
    name = ExtractFileName(file);
    return CombinePath(file, QStringLiteral("../*"), u'/');
}

std::optional<QString> ListingSource::FolderLeft(const ListingPlace& from, const ListingPlace& to) const
{
    const QString left = ExtractFileDir(from.path);
    if (ExpandFileName(IncludeTrailingPathDelimiter(left) + QStringLiteral("..")) != ExtractFileDir(to.path))
        return std::nullopt;
    return ExtractFileName(left);
}

QString CannotListText(const QString& path)
{
    return path + QStringLiteral("\nディレクトリが変更できません。\n..._|￣|○\n\n");
}

EArchiveUnreadable::EArchiveUnreadable(const QString& archive, const QString& library, const QString& reason)
    : Exception(archive + QStringLiteral("\nアーカイブを読み込めません。\n") + library + QStringLiteral(": ")
                + (reason.isEmpty() ? QStringLiteral("開けませんでした") : reason))
{
}

namespace {
bool IsFolder(const QString& path)
{
    const std::uint32_t a = platform::GetFileAttributes(path);
    return a != platform::INVALID_FILE_ATTRIBUTES && (a & platform::FILE_ATTRIBUTE_DIRECTORY);
}
} // namespace

bool ArchiveFileOnPath(const QString& path, QString& archiveFile, FileData* archiveEntry)
{
    QString candidate = path;
    FileData entry;
    for (;;) {
        const QString next = ExtractFileDir(candidate);
        if (next.endsWith(QLatin1Char('/')) || next == candidate || next.isEmpty()) return false;
        candidate = next;
        if (FileData::LoadFromPath(candidate, entry)) break;
    }
    if (entry.IsDirectory()) return false;
    archiveFile = candidate;
    if (archiveEntry) *archiveEntry = std::move(entry);
    return true;
}

void RefuseUnserved(int kind, const QString& path)
{
    if (kind == pkArchive) throw OsError(ENOTDIR, path);
    throw Exception(CannotListText(path));
}

int ListingKindForPath(const QString& path)
{
    QString scheme, user, host, serverPath;
    if (ParseFtpUrl(path, scheme, user, host, serverPath)) return pkRemote;
    if (IsFolder(ExtractFileDir(path))) return pkLocal;
    QString archive;
    return ArchiveFileOnPath(path, archive) ? pkArchive : pkLocal;
}

} // namespace kelnor
