#include "filelist/core/LocalListing.h"

#include "filelist/core/IconList.h"
#include "filelist/core/ListPaths.h"
#include "platform/Exception.h"

#include <QRegularExpression>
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

struct LocalFindState {
    platform::DirectoryReader reader;
    QRegularExpression mask; // invalid: every name
    bool root = false;
};

bool Accepts(const LocalFindState& s, const platform::FindData& fd)
{
    if (s.root && fd.Name == QLatin1String("..")) return false; // the root lists no ".."
    return !s.mask.isValid() || s.mask.pattern().isEmpty() || s.mask.match(fd.Name).hasMatch();
}

bool ReadNext(LocalFindState& s, platform::FindData& record, int& err)
{
    for (;;) {
        if (!s.reader.Next(record)) {
            err = errno;
            return false;
        }
        if (Accepts(s, record)) {
            err = 0;
            return true;
        }
    }
}

bool IsFolder(const QString& path)
{
    const std::uint32_t a = platform::GetFileAttributes(path);
    return a != platform::INVALID_FILE_ATTRIBUTES && (a & platform::FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

LocalFindApi PlatformLocalFind()
{
    LocalFindApi api;
    api.FindFirst = [](const QString& pattern, WIN32_FIND_DATAW& record, int& err) -> LPARAM {
        if (pattern.isEmpty()) {
            err = ENOENT;
            return 0;
        }
        QString folder = ExtractFileDir(pattern);
        if (folder.isEmpty()) folder = QStringLiteral(".");
        const QString mask = ExtractFileName(pattern);
        auto state = std::make_unique<LocalFindState>();
        state->root = folder == QLatin1String("/");
        if (!mask.isEmpty() && mask != QLatin1String("*") && mask != QLatin1String("*.*")) {
            state->mask = QRegularExpression(
                QRegularExpression::wildcardToRegularExpression(mask),
                QRegularExpression::CaseInsensitiveOption);
        }
        state->reader.SetParallelLookups(true);
        if (!state->reader.Open(folder, true)) {
            err = errno;
            return 0;
        }
        if (!ReadNext(*state, record, err)) {
            if (err == 0) err = ENOENT; // nothing matched
            return 0;
        }
        return reinterpret_cast<LPARAM>(state.release());
    };
    api.FindNext = [](LPARAM handle, WIN32_FIND_DATAW& record, int& err) {
        return ReadNext(*reinterpret_cast<LocalFindState*>(handle), record, err);
    };
    api.FindClose = [](LPARAM handle) { delete reinterpret_cast<LocalFindState*>(handle); };
    return api;
}

void LocalListing::Open(const QString& path, ListingPlace& place)
{
    Close();
    int err = 0;
    handle_ = api_.FindFirst(path, record_, err);
    pending_ = handle_ != 0;
    // A folder where nothing matches the pattern is listed empty.
    if (!handle_ && !(err == ENOENT && IsFolder(ExtractFileDir(path))))
        throw Exception(CannotListText(path) + SysText(err));
    place = ListingPlace();
    place.path = place.innerPath = path;
    place.folder = place.innerFolder = ExtractFileDir(path);
}

bool LocalListing::Next(FileData& entry)
{
    for (;;) {
        if (!handle_) return false;
        if (!pending_) {
            int err = 0;
            if (!api_.FindNext(handle_, record_, err)) {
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

void LocalListing::Close() noexcept
{
    if (handle_) api_.FindClose(handle_);
    handle_ = 0;
    pending_ = false;
}

} // namespace kelnor
