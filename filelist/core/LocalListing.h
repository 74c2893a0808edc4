#pragma once
// The listing source of local folders: a find pattern ("/dir/*", "/dir/*.txt")
// read through the platform's DirectoryReader.
#include "filelist/core/ListingSource.h"

#include <memory>

namespace kelnor {

// A folder's entries without "." ; ".." gets the folder icon and is listed
// except at the root "/". "*" and "?" patterns match case-insensitively. A
// pattern that matches nothing in an existing folder is an empty listing.
class LocalListing : public ListingSource {
public:
    LocalListing();
    ~LocalListing() override;
    const ListingTraits& Traits() const override { return StandardListingTraits(ListingKind::Local); }
    void Open(const QString& path, ListingPlace& place) override;
    bool Next(FileData& entry) override;
    void Close() noexcept override;
    QString PathInRoot(const ListingPlace& place, const QString& path) const override;
    QString RelativePath(const ListingPlace& place, const QString& relative) const override;
    QString RootPath(const ListingPlace& place) const override;
    // "Disk:", then the volume's root and file system and the space on it.
    QString StatusText(const ListingPlace& place) const override;

protected:
    // The next matching record of the open folder; false at its end (err 0)
    // or on a read error (err set). Tests replace it to make a listing fail
    // part-way.
    virtual bool ReadNext(WIN32_FIND_DATAW& record, int& err);

private:
    struct Folder;
    void Release() noexcept;

    std::unique_ptr<Folder> folder_;
    WIN32_FIND_DATAW record_;
    bool pending_ = false;
};

// The disk-usage part of a local pane's status: used, total, free and the
// free percentage. A file system reporting a total of 0 (/proc, /sys) gets
// no percentage.
QString DiskSpaceText(quint64 total, quint64 free);

} // namespace kelnor
