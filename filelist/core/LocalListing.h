#pragma once
// The listing source of local folders: a find pattern ("/dir/*", "/dir/*.txt")
// read through replaceable find functions (the platform's DirectoryReader).
#include "filelist/core/ListingSource.h"

#include <cstdint>
#include <functional>

namespace kelnor {

// The opaque handle passed from a find-first to its find-next and find-close.
using LPARAM = std::intptr_t;

// Local listing functions; tests replace them to make a listing fail part-way.
struct LocalFindApi {
    // Opens pattern ("/dir/*"); fills the first entry. Returns an opaque
    // handle, or 0 with err set (ENOENT with an existing folder: nothing matched).
    std::function<LPARAM(const QString& pattern, WIN32_FIND_DATAW& record, int& err)> FindFirst;
    // Next entry; false at the end (err 0) or on an error (err set).
    std::function<bool(LPARAM handle, WIN32_FIND_DATAW& record, int& err)> FindNext;
    std::function<void(LPARAM handle)> FindClose;
};
// The platform's listing (DirectoryReader) with "*" and "?" patterns; ".."
// is listed except at the root "/".
LocalFindApi PlatformLocalFind();

// A folder's entries without "." ; ".." gets the folder icon. A pattern
// that matches nothing in an existing folder is an empty listing.
class LocalListing : public ListingSource {
public:
    explicit LocalListing(LocalFindApi api = PlatformLocalFind()) : api_(std::move(api)) {}
    ~LocalListing() override { Close(); }
    const ListingTraits& Traits() const override { return StandardListingTraits(pkLocal); }
    void Open(const QString& path, ListingPlace& place) override;
    bool Next(FileData& entry) override;
    void Close() noexcept override;

private:
    LocalFindApi api_;
    LPARAM handle_ = 0;
    WIN32_FIND_DATAW record_;
    bool pending_ = false;
};

} // namespace kelnor
