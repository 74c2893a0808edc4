#include "archive/ArchiveListing.h"

#include "archive/ArchiverFactory.h"
#include "archive/ArchiverOpe.h"
#include "archive/ArchiverProgress.h"
#include "foundation/AppLogs.h"
#include "foundation/Config1.h"
#include "foundation/ListingHold.h"
#include "foundation/Log.h"
#include "filelist/core/IconList.h"
#include "filelist/core/ListPaths.h"
#include "platform/Exception.h"
#include "platform/OpenForReading.h"
#include "filelist/core/FormatFileSize.h"
#include "foundation/PathUtil.h"

#include <QFileInfo>

namespace {

std::unique_ptr<TArchiver> FindConfigured(const QString& archive)
{
    QStringList names, folders;
    if (const TConfig1* config = Config1())
        config->GetArchiverPriority(names, &folders);
    return FindArchiverForFile(archive, names, folders);
}

// The size part of the detail: read while the archive is open.
QString SizeDetail(TArchiver& a)
{
    std::uint64_t size = 0;
    return a.GetArcFileSize(size) == 1 ? kelnor::FormatFileSize(size) + QStringLiteral("B ") : QString();
}

// The method of the current entry; empty when the library gives none.
QString MethodDetail(TArchiver& a)
{
    std::vector<char16_t> buffer(32767, 0);
    if (a.GetMethod(buffer.data(), static_cast<int>(buffer.size())) != 0)
        return QString();
    buffer.back() = 0;
    return QString::fromUtf16(buffer.data());
}

} // namespace

QString ArchiveStatusDetail(TArchiver& archiver, void* window, const QString& archive)
{
    // Another work of the window's is under way: this one waits for no other.
    if (archiver.GetRunning() == 1 || Listings().Held())
        return QString();
    // Opening reads a large archive whole: behind the progress window.
    bool opened = false;
    ArchiverProgress::Run(archiver, [&] { opened = archiver.OpenArchive(window, archive); });
    if (!opened)
        return QString();
    QString detail;
    try {
        detail = SizeDetail(archiver);
        // The libraries tell the method of an entry: the first one's stands
        // for the archive.
        if (archiver.FindFirst(QStringLiteral("*")) == 0)
            detail += MethodDetail(archiver);
    } catch (...) {
        archiver.CloseArchive();
        throw;
    }
    archiver.CloseArchive();
    return detail;
}

bool TArchiveListing::LastDetail(const QString& archive, QString& detail) const
{
    if (detailArchive_.isEmpty() || detailArchive_ != archive)
        return false;
    detail = detail_;
    return true;
}

TArchiveListing::TArchiveListing(Finder finder)
    : finder_(finder ? std::move(finder) : Finder(FindConfigured)), name_(32768, 0)
{
}

TArchiveListing::~TArchiveListing() { Close(); }

bool TArchiveListing::UseMasks(const TArchiver& a) const
{
    const TConfig1* config = Config1();
    const ArchiverSetting s = config != nullptr ? config->GetArchiverSetting(a.GetDllName())
                                                : GetDefaultArchiverSetting(a.GetDllName());
    return s.FindFirstType2;
}

bool TArchiveListing::Start(const QString& archive, const QString& innerPattern)
{
    folderNames_.clear();
    lastFolder_.clear();
    detailArchive_.clear();
    archive_ = archive;
    // Looked at before any library opens it on this thread: a FIFO would
    // wait for a writer with the window frozen.
    platform::RefuseSpecialFile(archive);
    std::unique_ptr<TArchiver> a = finder_(archive);
    if (!a)
        return false;
    // Busy with another work of the window's, this library or any: the
    // archive is there all the same.
    if (a->GetRunning() == 1 || Listings().Held())
        throw kelnor::EListingBusy();
    bool opened = false;
    try {
        // A large archive is read whole here: behind the progress window,
        // which can stop it. Why the open failed is kept by the library for
        // the thread that opened.
        QString why;
        const bool stopped = ArchiverProgress::Run(*a, [&] {
            opened = a->OpenArchive(Window, archive);
            if (!opened)
                why = a->LastOpenError();
        });
        if (!opened && stopped)
            throw kelnor::EListingStopped();
        if (!opened)
            throw kelnor::EArchiveUnreadable(archive, a->GetDllName(), why);
        const qsizetype slash = innerPattern.lastIndexOf(u'/');
        prefix_ = slash < 0 ? QString() : innerPattern.left(slash + 1);
        int rc = 0;
        // Read once per listing: a setting does not change while a folder lists.
        masks_ = UseMasks(*a);
        if (masks_) {
            // Only the last part is a wildcard: the folder's name is matched
            // as it is written, brackets and bars included.
            QString quoted = innerPattern.mid(prefix_.size());
            quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            rc = a->FindFirstMasksIn(prefix_, u'"' + quoted + u'"');
        } else {
            rc = a->FindFirst(ArchiverPathField(innerPattern));
        }
        platform::FindData found;
        bool ok = false;
        while (rc == 0) {
            if (Take(*a, &found, true)) {
                ok = true;
                break;
            }
            rc = masks_ ? a->FindNextMasks() : a->FindNext();
        }
        // A folder recorded with nothing below it ("e/") matches no pattern
        // of its contents; its own record says it is there, empty. The walk
        // goes on from that search.
        if (!ok && OwnRecord(*a, &found)) {
            ok = true;
            masks_ = false;
        }
        if (!ok) {
            a->CloseArchive();
            return false;
        }
        // The status bar shows the archive's size and method; read them now,
        // while the archive is open, rather than opening it again.
        detail_ = SizeDetail(*a) + MethodDetail(*a);
        detailArchive_ = archive;
        record_ = found;
        open_ = std::move(a);
        return true;
    } catch (...) {
        if (opened && a)
            a->CloseArchive();
        throw;
    }
}

bool TArchiveListing::Take(TArchiver& a, platform::FindData* record, bool first)
{
    std::fill(name_.begin(), name_.begin() + 16, char16_t(0));
    a.GetFileName(name_.data(), 32767);
    name_[32767] = 0;
    // Read in place: the whole name becomes a string only for the log.
    const QStringView fullName(name_.data());
    // The library's wildcard may let through a sibling folder whose name the
    // pattern also matches ("a?b" and "axb"): only the folder's own entries count.
    if (!fullName.startsWith(prefix_))
        return false;
    QStringView view = fullName.mid(prefix_.size());
    if (view.endsWith(u'/'))
        view.chop(1);
    const bool ownRecord = view.isEmpty();
    if (ownRecord && !first)
        return false;
    const qsizetype slash = view.indexOf(u'/');
    // The entries below one folder mostly come one after another: the folder
    // just delivered is skipped without a look-up.
    if (slash >= 0 && !lastFolder_.isEmpty() && view.left(slash) == lastFolder_)
        return false;
    // An extraction refuses a name with any part that is not a plain name
    // ("ok/./a.txt", "x//y.txt", "ok/../b.txt"): nothing of it is listed,
    // not even the folder its first part would make, which would hold
    // nothing that opens. (An entry without a name is none of these.)
    if (!fullName.isEmpty() && !IsPlainPath(fullName.endsWith(u'/') ? fullName.chopped(1) : fullName)) {
        ReportHidden(fullName);
        return false;
    }
    QString name = ownRecord ? QStringLiteral(".") // the listed folder's own record; the view drops it
                             : (slash >= 0 ? view.left(slash) : view).toString();
    platform::FindData d;
    bool folder = false;
    if (slash >= 0) {
        d.Attributes = platform::FILE_ATTRIBUTE_DIRECTORY;
        folder = true;
    } else {
        d.Attributes = static_cast<std::uint32_t>(a.GetAttribute());
        std::uint64_t size = 0;
        if (a.GetOriginalSize(size) == 1)
            d.Size = size;
        folder = (d.Attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    if (folder) {
        if (folderNames_.contains(name))
            return false;
        folderNames_.insert(name);
        if (!ownRecord)
            lastFolder_ = name;
        d.Size = 0;
    }
    d.Name = std::move(name);
    FILETIME64 t = 0;
    if (a.GetWriteTime(t) != 0)
        d.LastWriteTime = t;
    if (a.GetCreateTime(t) != 0)
        d.CreationTime = t;
    if (a.GetAccessTime(t) != 0)
        d.LastAccessTime = t;
    *record = d;
    return true;
}

void TArchiveListing::ReportHidden(QStringView fullName)
{
    // Said once, so the user knows the archive holds more than is shown.
    const QString whole = fullName.toString();
    const QString key = archive_ + QLatin1Char('\0') + whole;
    if (reported_.contains(key))
        return;
    reported_.insert(key);
    if (TLog* log = OperationLog())
        log->Info(QStringLiteral("名前が不正なため表示しない項目があります: %1 (%2)").arg(whole, archive_));
}

bool TArchiveListing::OwnRecord(TArchiver& a, platform::FindData* record)
{
    if (prefix_.isEmpty())
        return false;
    const QString folder = prefix_.chopped(1);
    // The name is matched as written: a wildcard character in it may let
    // other names through.
    for (int rc = a.FindFirst(ArchiverPathField(folder)); rc == 0; rc = a.FindNext()) {
        std::fill(name_.begin(), name_.begin() + 16, char16_t(0));
        a.GetFileName(name_.data(), 32767);
        name_[32767] = 0;
        QStringView name(name_.data());
        if (name.endsWith(u'/'))
            name.chop(1);
        // A file of the same name is another entry: the folder's own
        // record may still follow.
        if (name != folder
            || (static_cast<std::uint32_t>(a.GetAttribute()) & platform::FILE_ATTRIBUTE_DIRECTORY) == 0)
            continue;
        platform::FindData d;
        d.Name = QStringLiteral("."); // the listed folder's own record; the view drops it
        d.Attributes = platform::FILE_ATTRIBUTE_DIRECTORY;
        FILETIME64 t = 0;
        if (a.GetWriteTime(t) != 0)
            d.LastWriteTime = t;
        *record = d;
        return true;
    }
    return false;
}

bool TArchiveListing::Advance()
{
    for (;;) {
        const int rc = masks_ ? open_->FindNextMasks() : open_->FindNext();
        if (rc != 0)
            return false;
        if (Take(*open_, &record_, false))
            return true;
    }
}

void TArchiveListing::Open(const QString& path, kelnor::ListingPlace& place)
{
    Close();
    QString archive;
    kelnor::FileData archiveEntry;
    if (!kelnor::ArchiveFileOnPath(path, archive, &archiveEntry))
        throw OsError(ENOTDIR, path);
    const QString inner = path.mid(kelnor::IncludeTrailingPathDelimiter(archive).size());
    // A folder typed with its trailing "/" names no mask: all of it is
    // listed, as a local folder typed that way is.
    const bool wholeFolder = inner.isEmpty() || inner.endsWith(u'/');
    if (!Start(archive, wholeFolder ? inner + u'*' : inner))
        throw OsError(ENOTDIR, path);
    step_ = 0;
    // The way back out of the archive: its own file's record, as a folder.
    up_ = std::move(archiveEntry);
    up_.SetName(QStringLiteral(".."));
    up_.attributes = platform::FILE_ATTRIBUTE_DIRECTORY;
    up_.iconIndex = kelnor::IconList::Instance().FolderIconIndex();
    place = kelnor::ListingPlace();
    place.path = path;
    place.folder = kelnor::ExtractFileDir(path);
    place.innerPath = inner;
    place.innerFolder = kelnor::ExtractFileDir(inner);
    place.archiveFile = archive;
    place.archiverName = open_->GetDllName();
}

bool TArchiveListing::Next(kelnor::FileData& entry)
{
    for (;;) {
        if (!open_ || step_ == 3)
            return false;
        if (step_ == 0) {
            step_ = 1;
            entry = up_;
            return true;
        }
        if (step_ == 2 && !Advance()) {
            step_ = 3;
            return false;
        }
        step_ = 2;
        entry = kelnor::FileData(record_);
        if (IsPlainName(entry.GetName()))
            return true;
    }
}

void TArchiveListing::Close() noexcept
{
    if (open_) {
        try {
            open_->CloseArchive();
        } catch (...) {
        }
        open_.reset();
    }
    folderNames_.clear();
    lastFolder_.clear();
}

QString TArchiveListing::PathInRoot(const kelnor::ListingPlace& place, const QString& path) const
{
    return kelnor::LocalFolderPath(kelnor::IncludeTrailingPathDelimiter(place.archiveFile) + path);
}

QString TArchiveListing::RelativePath(const kelnor::ListingPlace& place, const QString& relative) const
{
    return PathInRoot(place, place.innerFolder.isEmpty() ? relative
                                                         : kelnor::IncludeTrailingPathDelimiter(place.innerFolder) + relative);
}

QString TArchiveListing::RootPath(const kelnor::ListingPlace& place) const
{
    return place.innerFolder.isEmpty() ? kelnor::LocalFolderPath(QStringLiteral("/")) : PathInRoot(place, QString());
}

bool TArchiveListing::MayList(const kelnor::FileData& entry) const { return entry.IsDirectory(); }

QString TArchiveListing::StatusText(const kelnor::ListingPlace& place) const
{
    QString detail;
    // A pane that took another's listing did not read it: it opens the archive again.
    if (!LastDetail(place.archiveFile, detail)) {
        try {
            const TConfig1* config = Config1();
            const ArchiverSetting s = config != nullptr ? config->GetArchiverSetting(place.archiverName)
                                                        : GetDefaultArchiverSetting(place.archiverName);
            const std::unique_ptr<TArchiver> a = CreateArchiverDll(place.archiverName, s.Path);
            if (a)
                detail = ArchiveStatusDetail(*a, Window, place.archiveFile);
        } catch (const std::exception&) {
            // A library that does not load gives no detail; the listing itself
            // reported it.
        }
    }
    return QStringLiteral("Archive: (") + place.archiverName + QStringLiteral(") ") +
           QFileInfo(place.archiveFile).fileName() + QLatin1Char(' ') + detail;
}
