#pragma once
// The listing of one folder inside an archive for a pane: the view's source
// for paths running through an archive file ("/d/pack.zip/sub/*"), served
// through the archiver that accepts the archive. Each entry of the folder
// comes once: files and folders that lie directly in it, and one folder for
// every first path element below it.
//
// Paths inside archives use "/"; names compare case-sensitively (two folders
// whose names differ only in case are two folders here). A name that is not
// a plain name (empty, ".", "..", holding a NUL) is never delivered, and an
// entry outside the listed folder is skipped even when the library's
// wildcard let it through. An entry whose name has a part that is not a
// plain name ("a//b", "a/./b", "a/../b") is not listed at all, nor is a
// folder made for it: an extraction refuses such a name, and what the
// listing shows opens. The first time a listing hides an entry for its
// name, the entry's whole name goes to the operation log. GUI thread; one
// listing at a time per object.
#include "archive/Archiver.h"
#include "filelist/core/ListingSource.h"
#include "platform/FindFile.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class TArchiveListing : public kelnor::ListingSource {
public:
    // How to find the archiver that accepts a file; the default uses the
    // configured priority (FindArchiverForFile).
    using Finder = std::function<std::unique_ptr<TArchiver>(const QString& archive)>;
    explicit TArchiveListing(Finder finder = {});
    ~TArchiveListing() override;
    TArchiveListing(const TArchiveListing&) = delete;
    TArchiveListing& operator=(const TArchiveListing&) = delete;

    // The pane's source: the archive is the nearest file up the path, the
    // rest is the folder inside it and the mask ("docs/img/*", "*" at the
    // root). The archive stays open, owned by the listing, until Close. The
    // listing starts with ".." (the archive file's own record). No archiver
    // that reads the archive, or nothing in the folder: OsError ENOTDIR; an
    // archiver that accepts it but cannot open it: EArchiveUnreadable with
    // the library's reason; the library busy, or another library work of
    // the window's under way: EListingBusy. The archive is read behind the
    // progress window (ArchiverProgress.h); stopped there: EListingStopped.
    // Exceptions from the archiver pass on after it was closed.
    const kelnor::ListingTraits& Traits() const override
    {
        return kelnor::StandardListingTraits(kelnor::ListingKind::Archive);
    }
    void Open(const QString& path, kelnor::ListingPlace& place) override;
    bool Next(kelnor::FileData& entry) override;
    void Close() noexcept override;
    // A path within the archive's root lists that folder of the archive; ".."
    // above its root leads into the archive's own folder.
    QString PathInRoot(const kelnor::ListingPlace& place, const QString& path) const override;
    QString RelativePath(const kelnor::ListingPlace& place, const QString& relative) const override;
    // Inside the archive its root; at its root, the root of this machine.
    QString RootPath(const kelnor::ListingPlace& place) const override;
    // Only a folder: a file inside an archive is no archive that can be
    // listed, and trying would read the whole archive before the file opens.
    bool MayList(const kelnor::FileData& entry) const override;
    // "Archive: (<library>) <archive's name> ", then ArchiveStatusDetail:
    // read by the last listing of that archive, else by opening it again.
    QString StatusText(const kelnor::ListingPlace& place) const override;
    // The window handed to the libraries while a pane lists.
    void* Window = nullptr;

    // The status detail of the archive the last listing opened (see
    // ArchiveStatusDetail), read while it was open; false when the last
    // listing was of another archive or failed.
    bool LastDetail(const QString& archive, QString& detail) const;

private:
    // Opens the archive and finds the folder's first entry; false when it
    // holds none.
    bool Start(const QString& archive, const QString& innerPattern);
    // Moves to the folder's next entry; false at its end.
    bool Advance();
    // Reads the current entry into record; false when it is not delivered.
    bool Take(TArchiver& a, platform::FindData* record, bool first);
    // Names an entry hidden for its name in the log, once per archive.
    void ReportHidden(QStringView fullName);
    // The own record of the folder prefix_ names, found by its name; false
    // when the archive records no such folder.
    bool OwnRecord(TArchiver& a, platform::FindData* record);
    bool UseMasks(const TArchiver& a) const;

    Finder finder_;
    QString prefix_;
    QSet<QString> folderNames_;
    QString lastFolder_; // the folder delivered last, among folderNames_
    std::vector<char16_t> name_;
    std::unique_ptr<TArchiver> open_;
    bool masks_ = false;
    QString detailArchive_;
    QString detail_;
    // The listing under way.
    kelnor::FileData up_;
    platform::FindData record_;
    int step_ = 0; // 0: "..", 1: the first record, 2: on from the library, 3: ended
    QString archive_;
    // Hidden entries already named in the log, by archive.
    QSet<QString> reported_;
};

// The archive part of a pane's status bar: the archive file's size
// ("1.500MB ", when the library gives it) followed by the compression method
// of the first entry listed (when the library gives one). Empty when the
// library is busy (or another library work of the window's is under way) or
// cannot open the archive (or the user stopped the opening in its progress
// window). Opens and closes the archive.
QString ArchiveStatusDetail(TArchiver& archiver, void* window, const QString& archive);
