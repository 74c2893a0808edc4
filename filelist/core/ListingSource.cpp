/*
 * Supplies the parts of listing that do not depend on a source: a fixed trait set for each kind,
 * the default answers of ListingSource built on path text, the message lines and exceptions for
 * places that cannot be listed, and the choice of kind for a typed path. ListingKindForPath and
 * PlaceOnDisk both test for an FTP address first, then the path's folder on disk, then
 * ArchiveFileOnPath, which walks up the path to the first thing that exists. Each switch over
 * ListingKind ends in UnknownListingKind for a value outside the enumerators.
 */
#include "filelist/core/ListingSource.h"

#include "filelist/core/ListPaths.h"
#include "foundation/Messages.h"
#include "foundation/PathUtil.h"
#include "platform/FindFile.h"

#include <cerrno>

namespace kelnor {

const ListingTraits& StandardListingTraits(ListingKind kind)
{
    // Function-local statics are built once and returned by reference, so callers may keep the
    // reference; the local set is all defaults.
    static const ListingTraits local{};
    static const ListingTraits archive{.Kind = ListingKind::Archive,
                                       .Colors = ListingColors::Virtual,
                                       .OnDisk = false,
                                       .Watches = false,
                                       .InnerPaths = true,
                                       .NewFolder = FolderPrompt::None,
                                       .CopyMarksFolders = true};
    static const ListingTraits remote{.Kind = ListingKind::Remote,
                                      .Colors = ListingColors::Remote,
                                      .OnDisk = false,
                                      .ModeColumns = true,
                                      .Watches = false,
                                      .InnerPaths = true,
                                      .AddressPaths = true,
                                      .NewFolder = FolderPrompt::NameBox};
    switch (kind) {
    case ListingKind::Local: return local;
    case ListingKind::Archive: return archive;
    case ListingKind::Remote: return remote;
    }
    // Reached only by a value outside the three enumerators; UnknownListingKind throws, so nothing
    // is returned.
    UnknownListingKind(kind);
}

void UnknownListingKind(ListingKind) { throw Exception(msg::NotSupported); }

QString LocalFolderPath(const QString& folder)
{
    return ExpandFileName(IncludeTrailingPathDelimiter(folder) + QLatin1Char('*'));
}

bool ListingSource::MayList(const FileData&) const { return true; }

bool ListingSource::PlaceOf(const QString&, ListingPlace&) const { return false; }

QString ListingSource::FolderTitle(const ListingPlace& place) const
{
    const QString name = ExtractFileName(place.folder);
    // At the root "/" the last element is empty, so the folder itself is the title.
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

QStringList CannotListLines(const QString& path, const QStringList& reason, ListingFailure failed)
{
    const QString heading = failed == ListingFailure::ReadEntries ? QStringLiteral("フォルダの一覧を取得できません。")
                                                                  : QStringLiteral("ディレクトリが変更できません。");
    // An empty reason still adds one empty line, so the message has at least five lines.
    return QStringList{path, heading, QStringLiteral("..._|￣|○"), QString()}
           + (reason.isEmpty() ? QStringList{QString()} : reason);
}

EArchiveUnreadable::EArchiveUnreadable(const QString& archive, const QString& library, const QString& reason)
    : Exception(QStringList{archive, QStringLiteral("アーカイブを読み込めません。"),
                            library + QStringLiteral(": ") + (reason.isEmpty() ? QStringLiteral("開けませんでした") : reason)})
{
}

EListingStopped::EListingStopped() : Exception(QStringLiteral("中止しました。")) {}

EListingCancelled::EListingCancelled() : EListingStopped(QStringLiteral("キャンセルしました。")) {}

EListingBusy::EListingBusy() : Exception(QStringLiteral("アーカイバは別の処理を実行中です。")) {}

bool ArchiveFileOnPath(const QString& path, QString& archiveFile, FileData* archiveEntry)
{
    QString candidate = path;
    FileData entry;
    for (;;) {
        const QString next = ExtractFileDir(candidate);
        // The root is never tested: ExtractFileDir of "/a" is "/", which ends with "/"; a name
        // without "/" gives "".
        if (next.endsWith(QLatin1Char('/')) || next == candidate || next.isEmpty()) return false;
        candidate = next;
        if (FileData::LoadFromPath(candidate, entry)) break;
    }
    if (entry.IsDirectory()) return false;
    archiveFile = candidate;
    if (archiveEntry) *archiveEntry = std::move(entry);
    return true;
}

void RefuseUnserved(ListingKind kind, const QString& path)
{
    switch (kind) {
    case ListingKind::Archive: throw OsError(ENOTDIR, path);
    case ListingKind::Local:
    case ListingKind::Remote: throw Exception(CannotListLines(path));
    }
    UnknownListingKind(kind);
}

bool PlaceOnDisk(const QString& path)
{
    QString scheme, user, host, serverPath, archive;
    // An FTP address is never looked up on disk.
    if (ParseFtpUrl(path, scheme, user, host, serverPath)) return false;
    return platform::IsFolder(ExtractFileDir(path)) || ArchiveFileOnPath(path, archive);
}

ListingKind ListingKindForPath(const QString& path)
{
    QString scheme, user, host, serverPath;
    if (ParseFtpUrl(path, scheme, user, host, serverPath)) return ListingKind::Remote;
    // Checked before the archive walk, so a path in an existing folder is local even when it names
    // nothing there.
    if (platform::IsFolder(ExtractFileDir(path))) return ListingKind::Local;
    QString archive;
    return ArchiveFileOnPath(path, archive) ? ListingKind::Archive : ListingKind::Local;
}

} // namespace kelnor
